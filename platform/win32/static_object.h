// The base of the program's COM objects that live as long as the process
// (the browser host's objects, the frame grabber's callbacks): none is
// ever freed, so the count only tells how many references their users
// hold, and QueryInterface answers from a table the object gives.
#pragma once
#include <windows.h>
#include <unknwn.h>

#include <atomic>
#include <span>

namespace tav::platform {

// One line of a QueryInterface table: an interface and the object that
// answers for it, another of the program's objects or (null) the object
// asked itself.
struct InterfaceAnswer {
  const IID* iid;
  IUnknown* (*other)() = nullptr;
};

// A successful answer adds a reference to the object given; any other
// leaves the out slot null.
inline HRESULT answerQuery(IUnknown* self, std::span<const InterfaceAnswer> table, REFIID iid,
                           void** out) {
  if (!out) return E_POINTER;
  for (const InterfaceAnswer& a : table) {
    if (*a.iid != iid) continue;
    IUnknown* object = a.other ? a.other() : self;
    *out = object;
    object->AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

// Whether an object keeps a count at all (the browser host's in-place
// frame counts nothing and answers 0).
enum class Counting { KEPT, NONE };

// `Self` gives its table as `static const InterfaceAnswer INTERFACES[]`.
// The count may be changed from any thread; a release too many leaves it
// at 0.
template <class Self, class Interface, Counting COUNTING = Counting::KEPT>
class StaticObject : public Interface {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    return answerQuery(this, Self::INTERFACES, iid, out);
  }
  ULONG STDMETHODCALLTYPE AddRef() override {
    if constexpr (COUNTING == Counting::NONE) return 0;
    return count_.fetch_add(1, std::memory_order_relaxed) + 1;
  }
  ULONG STDMETHODCALLTYPE Release() override {
    if constexpr (COUNTING == Counting::NONE) return 0;
    ULONG now = count_.load(std::memory_order_relaxed);
    while (now != 0 && !count_.compare_exchange_weak(now, now - 1, std::memory_order_relaxed)) {
    }
    return now == 0 ? 0 : now - 1;
  }

 private:
  std::atomic<ULONG> count_{0};
};

}  // namespace tav::platform

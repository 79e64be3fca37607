/*
 * Follows a message box with custom buttons from its label text to the bytes of a dialog template.
 * The comma-separated labels are cut into captions, the number of captions sets the layout, and
 * both go into a template whose first item is the message and whose other items are the buttons.
 * The template is then serialized and read back field by field. The last tests check the
 * arithmetic that centres a dialog and turns dialog units into pixels.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "services/common/button_dialog.h"

namespace tav {
namespace {

using platform::DialogTemplate;

// splitCaptions gives only start and length within the labels, so the slices are turned into text
// here for comparison.
std::vector<std::u16string> captionsOf(std::u16string_view labels) {
  std::vector<std::u16string> out;
  for (const CaptionSlice& s : splitCaptions(labels))
    out.emplace_back(labels.substr(s.start, s.length));
  return out;
}

TEST(ButtonDialogCaptions, CutAtCommas) {
  struct Case {
    std::u16string labels;
    std::vector<std::u16string> captions;
  };
  // A comma ends a caption, and text after the last comma counts only if there is some: "OK,"
  // gives one caption, while "A,,B" keeps its empty middle one. Blanks are kept as they are. At
  // most ten captions come out, so the eleventh is dropped.
  const Case cases[] = {
      {u"", {}},
      {u"OK", {u"OK"}},
      {u"OK,Cancel", {u"OK", u"Cancel"}},
      {u"OK,", {u"OK"}},
      {u"A,,B", {u"A", u"", u"B"}},
      {u",", {u""}},
      {u",,", {u"", u""}},
      {u" Yes , No ", {u" Yes ", u" No "}},
      {u"1,2,3,4,5,6,7,8,9,10,11", {u"1", u"2", u"3", u"4", u"5", u"6", u"7", u"8", u"9", u"10"}},
      {u"1,2,3,4,5,6,7,8,9,10,", {u"1", u"2", u"3", u"4", u"5", u"6", u"7", u"8", u"9", u"10"}},
      {u"\u00c4pfel,\u65e5\u672c", {u"\u00c4pfel", u"\u65e5\u672c"}},
  };
  for (const Case& c : cases) {
    // Copying UTF-16 units into chars garbles labels outside ASCII. That affects only the trace,
    // not the comparison.
    SCOPED_TRACE(std::string(c.labels.begin(), c.labels.end()));
    EXPECT_EQ(captionsOf(c.labels), c.captions);
  }
}

TEST(ButtonDialogLayout, SizesFollowTheButtonCount) {
  struct Case {
    std::size_t buttons;
    int rowWidth, width, height;
  };
  // Buttons are 80 wide with gaps of 6, and the dialog adds 10 on each side: three buttons make 3
  // * 80 + 2 * 6 = 252, and the dialog 272. With no buttons the row keeps the width of one, but
  // the height falls from 80 to 60.
  const Case cases[] = {
      {0, 80, 100, 60}, {1, 80, 100, 80}, {2, 166, 186, 80}, {3, 252, 272, 80}, {10, 854, 874, 80},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.buttons);
    ButtonDialogLayout l = buttonDialogLayout(c.buttons);
    EXPECT_EQ(l.rowWidth, c.rowWidth);
    EXPECT_EQ(l.dialogWidth, c.width);
    EXPECT_EQ(l.dialogHeight, c.height);
    EXPECT_EQ(l.messageWidth, c.rowWidth);
  }
}

TEST(ButtonDialogTemplate, OneButton) {
  DialogTemplate d = buildButtonDialog(u"Saved.", u"Notes", u"OK");
  EXPECT_EQ(d.style, 0x80C800C0u);
  EXPECT_EQ(d.exStyle, 0u);
  EXPECT_EQ(d.x, 0);
  EXPECT_EQ(d.y, 0);
  EXPECT_EQ(d.cx, 100);
  EXPECT_EQ(d.cy, 80);
  EXPECT_EQ(d.title, u"Notes");
  EXPECT_EQ(d.pointSize, 10);
  EXPECT_EQ(d.fontFace, u"Arial");
  // The items are indexed below, so a wrong count must stop the test here.
  ASSERT_EQ(d.items.size(), 2u);

  const platform::DialogItem& message = d.items[0];
  EXPECT_EQ(message.style, 0x50000001u);
  EXPECT_EQ(message.exStyle, 0u);
  EXPECT_EQ(message.x, 10);
  EXPECT_EQ(message.y, 10);
  EXPECT_EQ(message.cx, 80);
  EXPECT_EQ(message.cy, 40);
  EXPECT_EQ(message.id, 0xFFFF);
  EXPECT_EQ(message.classAtom, 0x0082);
  EXPECT_EQ(message.text, u"Saved.");

  const platform::DialogItem& ok = d.items[1];
  EXPECT_EQ(ok.style, 0x50000000u);
  EXPECT_EQ(ok.x, 10);
  // The message ends at 10 + 40 = 50, the button starts 5 below it and ends at 70, which leaves 10
  // to the bottom of the dialog.
  EXPECT_EQ(ok.y, 55);
  EXPECT_EQ(ok.cx, 80);
  EXPECT_EQ(ok.cy, 15);
  EXPECT_EQ(ok.id, 100);
  EXPECT_EQ(ok.classAtom, 0x0080);
  EXPECT_EQ(ok.text, u"OK");
}

TEST(ButtonDialogTemplate, ButtonRows) {
  struct Case {
    std::u16string labels;
    int width, height;
    std::vector<int> xs;
  };
  // Each button starts 86 after the one before, its width plus the gap. The tenth starts at 10 + 9
  // * 86 = 784 and ends at 864, 10 short of the dialog's width of 874.
  const Case cases[] = {
      {u"OK,Cancel", 186, 80, {10, 96}},
      {u"OK,", 100, 80, {10}},
      {u"A,,B", 272, 80, {10, 96, 182}},
      {u"a,b,c,d,e,f,g,h,i,j,k", 874, 80, {10, 96, 182, 268, 354, 440, 526, 612, 698, 784}},
      {u"", 100, 60, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.labels.begin(), c.labels.end()));
    DialogTemplate d = buildButtonDialog(u"m", u"t", c.labels);
    EXPECT_EQ(d.cx, c.width);
    EXPECT_EQ(d.cy, c.height);
    // One item more than there are buttons, because the message comes first. Button j is therefore
    // item j + 1 and has the id 100 + j.
    ASSERT_EQ(d.items.size(), c.xs.size() + 1);
    EXPECT_EQ(d.items[0].cx, c.width - 20);
    for (std::size_t j = 0; j < c.xs.size(); ++j) {
      const platform::DialogItem& b = d.items[j + 1];
      EXPECT_EQ(b.x, c.xs[j]);
      EXPECT_EQ(b.y, 55);
      EXPECT_EQ(b.id, 100 + j);
      // No tab stops and no default button anywhere.
      EXPECT_EQ(b.style & (platform::DLG_WS_TABSTOP | platform::DLG_BS_DEFPUSHBUTTON), 0u);
    }
  }
  // An empty caption still makes a button: item 0 is the message, item 1 is "A", and item 2 is the
  // blank one.
  EXPECT_EQ(buildButtonDialog(u"m", u"t", u"A,,B").items[2].text, u"");
}

// Reads the serialized template back the way the dialog manager does.
struct TemplateReader {
  // Only a reference is held, so the byte vector must outlive the reader.
  const std::vector<std::uint8_t>& bytes;
  std::size_t at = 0;
  // The other readers go through this one, so the position moves two bytes at a time. The low byte
  // comes first: C0 00 reads as 0x00C0.
  std::uint16_t u16() {
    EXPECT_LE(at + 2, bytes.size());
    std::uint16_t v = static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
    at += 2;
    return v;
  }
  std::uint32_t u32() {
    // The low half is read in a statement of its own because C++ does not fix which operand of |
    // is evaluated first, and both reads move the position.
    std::uint32_t lo = u16();
    return lo | (static_cast<std::uint32_t>(u16()) << 16);
  }
  std::u16string text() {
    std::u16string t;
    // The terminating zero is consumed too, which leaves the position on the field after the text.
    for (std::uint16_t c = u16(); c != 0; c = u16()) t.push_back(static_cast<char16_t>(c));
    return t;
  }
};

TEST(ButtonDialogTemplate, SerializedLayout) {
  // An odd-length title and message put every item start off a 4-byte
  // boundary unless the writer pads.
  DialogTemplate d = buildButtonDialog(u"Delete it?", u"Title", u"Yes,No");
  std::vector<std::uint8_t> bytes = platform::serializeDialogTemplate(d);
  TemplateReader r{bytes};
  EXPECT_EQ(r.u32(), 0x80C800C0u);
  EXPECT_EQ(r.u32(), 0u);
  EXPECT_EQ(r.u16(), 3u);  // items
  EXPECT_EQ(r.u16(), 0u);
  EXPECT_EQ(r.u16(), 0u);
  EXPECT_EQ(r.u16(), 186u);
  EXPECT_EQ(r.u16(), 80u);
  EXPECT_EQ(r.u16(), 0u);  // menu
  EXPECT_EQ(r.u16(), 0u);  // class
  EXPECT_EQ(r.text(), u"Title");
  EXPECT_EQ(r.u16(), 10u);
  EXPECT_EQ(r.text(), u"Arial");
  struct Item {
    std::uint32_t style;
    std::uint16_t x, y, cx, cy, id, atom;
    std::u16string text;
  };
  const Item items[] = {
      {0x50000001u, 10, 10, 166, 40, 0xFFFF, 0x0082, u"Delete it?"},
      {0x50000000u, 10, 55, 80, 15, 100, 0x0080, u"Yes"},
      {0x50000000u, 96, 55, 80, 15, 101, 0x0080, u"No"},
  };
  // Items start on 4-byte boundaries, and the bytes skipped to get there must be zero. The message
  // item starts at byte 48 and takes 46 bytes, so it ends at 94 and two padding bytes bring the
  // first button to 96.
  for (const Item& it : items) {
    SCOPED_TRACE(std::string(it.text.begin(), it.text.end()));
    while (r.at % 4) EXPECT_EQ(bytes[r.at++], 0);
    EXPECT_EQ(r.u32(), it.style);
    EXPECT_EQ(r.u32(), 0u);
    EXPECT_EQ(r.u16(), it.x);
    EXPECT_EQ(r.u16(), it.y);
    EXPECT_EQ(r.u16(), it.cx);
    EXPECT_EQ(r.u16(), it.cy);
    EXPECT_EQ(r.u16(), it.id);
    EXPECT_EQ(r.u16(), 0xFFFF);
    EXPECT_EQ(r.u16(), it.atom);
    EXPECT_EQ(r.text(), it.text);
    EXPECT_EQ(r.u16(), 0u);  // creation data
  }
  // Nothing may follow the last item, not even padding: it ends at byte 158, which is no multiple
  // of 4.
  EXPECT_EQ(r.at, bytes.size());
}

TEST(DialogGeometry, CentringHalvesTowardZero) {
  struct Case {
    int start, ownerSize, ownSize, expected;
  };
  // The result is the owner's start plus half the difference in size. An own size larger than the
  // owner's gives a negative half, so the dialog sticks out on both sides.
  const Case cases[] = {
      {0, 800, 200, 300},
      {100, 401, 200, 200},  // 201 / 2 = 100
      {100, 50, 151, 50},    // -101 / 2 = -50, not -51
      {-500, 300, 100, -400},
  };
  for (const Case& c : cases)
    EXPECT_EQ(platform::centredStart(c.start, c.ownerSize, c.ownSize), c.expected)
        << c.start << " " << c.ownerSize << " " << c.ownSize;
}

TEST(DialogGeometry, DialogUnitsToPixels) {
  // A 10-point Arial at 96 dpi: the 52 letters are 397 pixels wide and
  // the cell 15 high, so its base units are 8 by 15 pixels.
  EXPECT_EQ(platform::averageCharWidth(397), 8);
  // A horizontal unit is a quarter of the average character width and a vertical one an eighth of
  // the cell height: 186 * 8 / 4 = 372, and below, 80 * 15 / 8 = 150.
  EXPECT_EQ(platform::dialogUnitsToPixelsX(186, 8), 372);
  EXPECT_EQ(platform::averageCharWidth(286), 6);  // 286 / 26 = 11, (11 + 1) / 2
  EXPECT_EQ(platform::averageCharWidth(285), 5);  // 285 / 26 = 10, (10 + 1) / 2
  EXPECT_EQ(platform::dialogUnitsToPixelsX(100, 6), 150);
  EXPECT_EQ(platform::dialogUnitsToPixelsX(86, 6), 129);
  EXPECT_EQ(platform::dialogUnitsToPixelsX(874, 6), 1311);
  EXPECT_EQ(platform::dialogUnitsToPixelsY(80, 15), 150);
  EXPECT_EQ(platform::dialogUnitsToPixelsY(15, 15), 28);   // 28.125
  EXPECT_EQ(platform::dialogUnitsToPixelsY(55, 15), 103);  // 103.125
  EXPECT_EQ(platform::dialogUnitsToPixelsX(10, 7), 18);    // 17.5 rounds up
  // -10 * 7 / 4 is -17.5, which becomes -18, the mirror of the 18 above.
  EXPECT_EQ(platform::mulDivRound(-10, 7, 4), -18);        // halves away from zero
}

}  // namespace
}  // namespace tav

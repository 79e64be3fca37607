// Statements into the page: the posted ones, batched through the main
// loop, and the ones run at once. Backs the HostInterface's postScript and
// runScript.
#pragma once
#include <string>
#include <string_view>

typedef struct _WebKitWebView WebKitWebView;

namespace tav::gtkshell {

void pageScriptAttach(WebKitWebView* view, bool reportErrors);
// The first document has completed: statements run from now on.
void pageScriptDocumentReady();
void pageScriptDetach();

// Any thread.
void postStatement(std::u16string statement);
void postStatementUtf8(std::string statement);
// Main thread. Inside a page call the statement has run when this returns;
// outside one it is queued to the page ahead of anything sent after it.
void runStatement(std::u16string_view statement);
// Runs the statement and waits until the page has run it (or the wait
// gives up after `timeoutMs`).
void runStatementAndWait(std::u16string_view statement, int timeoutMs);

}  // namespace tav::gtkshell

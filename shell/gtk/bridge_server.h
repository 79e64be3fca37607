// The host side of the bridge: a Unix socket in a private folder that
// the web processes' extension connects to, and the serving of their
// calls on the main loop.
//
// Only the host's own web processes are served: the peer must run as the
// same user and descend from the host (SO_PEERCRED and the parent chain in
// /proc), and its first frame, within a few seconds, must carry a token
// the host handed to one of its web processes in the extension's
// initialization data. Each token is good for one connection.
//
// Connections are read and written without blocking, so that no peer can
// hold up the main loop: a frame that has begun must come whole within
// 10 s, or its connection is closed.
#pragma once
#include <string>
#include <string_view>

namespace tav::gtkshell {

struct BridgeEndpoint {
  std::string socketPath;
  std::string token;
};

// Creates the folder and socket and starts accepting. False on failure.
// Sets the endpoint's socket path.
bool bridgeStart(BridgeEndpoint& endpoint);
// A fresh token for one web process; empty when none could be made.
std::string bridgeIssueToken();
// The socket and token of the last connection that authenticated, for
// tests that replay it.
BridgeEndpoint bridgeLastHello();
// Closes every connection and removes the socket and its folder.
void bridgeStop();

// Whether a page call is being served right now.
bool bridgeInCall();
// Runs a statement in the page of the call being served and returns once
// it has run, serving the nested calls it makes meanwhile. The main loop
// waits meanwhile, so the web process gets 5 s for each frame: one that
// takes longer closes its connection, and this returns.
void bridgeRunInCall(std::string_view statementUtf8);

// Whether the web process that shows the current top document has the
// bridge and has said so; posted statements then travel through it.
bool bridgeHasPage();
// Queues a POST payload to that web process and sends what the socket
// takes now; the rest follows as the web process reads, so this never
// waits on it. False when no web process has the page.
bool bridgePost(std::string payload);
// POST_DONE answers received so far.
unsigned long bridgePostsAnswered();
// Called once a page call's work is done and before its answer is sent,
// so that what the call posted reaches the page with the answer.
void bridgeOnCallServed(void (*hook)());

}  // namespace tav::gtkshell

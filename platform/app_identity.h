// Which application this build is, and the per-user folders that follow
// from it. Every service and the shell name their per-user places through
// these, so that applications built with different identifiers keep
// apart.
#pragma once
#include <string>
#include <string_view>

namespace tav::platform {

// The application identifier (the build setting TAVRINE_APP_ID): lowercase
// letters, digits, '.' and '-'. Test builds take TAVRINE_TEST_APP_ID from
// the environment instead when it holds a valid identifier.
std::string appId();
// Takes the identifier an application folder's manifest names, when this
// build is the host's own ("tavrine"): the folder's application then keeps
// its data apart from every other one run by the same host. A build made
// for one application keeps the identifier it was built with. Call before
// anything names a per-user place; gives whether the identifier is taken.
bool adoptAppId(std::string_view id);
// The application's folder under the user's data, cache and configuration
// folders. The host's own identifier "tavrine" keeps the folder "Tavrine"
// that earlier releases made; any other identifier is its own folder name.
std::u16string appFolderName();
// Where the settings live, "/"-separated, under the user's configuration
// folder (Linux) or HKEY_CURRENT_USER\Software (Windows): "Halvo/Tavrine"
// for the host's own identifier, the identifier otherwise.
std::u16string appSettingsPath();

// Whether `id` is a valid application identifier.
bool isValidAppId(std::string_view id);

}  // namespace tav::platform

// Downloading and saving the configuration of url profiles, script
// downloads, and reading script files off the event loop. Bodies are capped
// before anything is stored.
#pragma once

#include "app/common/task.h"
#include "app/models/profile.h"
#include "app/models/resources.h"
#include "app/net/http_client.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quorvex {

class HttpClient;

// Given the staged file's path and the age key: nullopt when the
// configuration is acceptable, else the message to show. It may rewrite the
// file (decrypt, convert share links); what the file then holds is stored.
using AsyncProfileValidator = std::function<Task<std::optional<std::string>>(std::string path, std::string ageKey)>;

struct ProfileUpdateOptions {
  std::string profilesDir;
  // Cap of the downloaded body and of its unpacked form.
  std::size_t maxBytes = kMaxProfileBytes;
  // The download client; null: the app's.
  HttpClient* client = nullptr;
};

// Stages the bytes beside the profile's file, awaits the validator, then
// renames over the old file. A refusal throws MessageException and leaves the
// old file untouched. The copy carries lastUpdateDate now.
Task<Profile> saveFile(Profile profile, std::string bytes, AsyncProfileValidator validator,
                       ProfileUpdateOptions options);

// Downloads a url profile with the download client's user agent, takes the
// label from "content-disposition" (only when the user set none) and the
// quota from "subscription-userinfo", unpacks gzip/zlib bodies and saves them
// through saveFile. Bodies over the cap fail with FormatException.
Task<Profile> update(Profile profile, AsyncProfileValidator validator, ProfileUpdateOptions options);

// `update` for a url profile whose file is missing; nullopt for any other
// profile. The check creates nothing.
Task<std::optional<Profile>> checkAndUpdateAndCopy(Profile profile, AsyncProfileValidator validator,
                                                   ProfileUpdateOptions options);

// A copy whose label no other profile of the list (another id) has.
Profile optimizeLabel(const std::vector<Profile>& profiles, const Profile& profile);

// The script's text read on a worker thread; nullopt when the file is missing.
Task<std::optional<std::string>> scriptContent(Script script, std::string scriptsDir);

// Downloads the script's url as text and saves it; the copy carries
// lastUpdateTime now. Bodies over the cap fail with FormatException.
Task<Script> updateScript(Script script, std::string scriptsDir, std::size_t maxBytes = kMaxProfileBytes,
                          HttpClient* client = nullptr);

}  // namespace quorvex

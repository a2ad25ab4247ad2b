/*
 * Downloads profiles and scripts through one capped request and stores a profile only once its
 * validator has accepted it. update downloads, reads the headers, unpacks the body and hands it to
 * saveFile, which stages, validates and commits. checkAndUpdateAndCopy puts a condition before
 * update, and updateScript shares the download but has its own way of saving. The size limit
 * applies to the download, to the unpacked form and again in saveFile.
 */
#include "app/net/profile_update.h"

#include "app/common/app_exception.h"
#include "app/common/common_print.h"
#include "app/common/text_helpers.h"
#include "app/models/enums.h"
#include "app/net/http_client.h"
#include "app/net/request.h"

#include <QFile>
#include <QUrl>

#include <exception>
#include <utility>

namespace quorvex {

namespace {

std::string sizeText(std::size_t bytes) {
  constexpr std::size_t mb = 1024 * 1024;
  // Only exact multiples are shown in MB, so the stated limit is never rounded: 2097152 gives "2
  // MB", 1500000 gives "1500000 bytes".
  if (bytes >= mb && bytes % mb == 0) return std::to_string(bytes / mb) + " MB";
  return std::to_string(bytes) + " bytes";
}

FormatException tooLarge(const std::string& what, std::size_t maxBytes) {
  return FormatException("The " + what + " is larger than " + sizeText(maxBytes));
}

// The client reports an over-large body as a connectionError, told apart only by how its message
// starts. The prefix must match the client's wording, or the failure is passed on as an ordinary
// connection error.
bool isBodyTooLarge(const HttpFailure& f) {
  return f.kind() == HttpFailureKind::connectionError &&
         std::string_view(f.what()).rfind("Response body too large", 0) == 0;
}

std::optional<std::string> headerText(const HttpResponse& response, const char* name) {
  if (auto v = response.headers.value(name)) return v->toStdString();
  return std::nullopt;
}

// The download client's request with the body capped. Failures are logged
// with the URL redacted and passed on; an over-large body becomes a
// FormatException naming `what`.
Task<HttpResponse> cappedDownload(std::string url, std::size_t maxBytes, HttpClient* client, std::string what,
                                  std::string logName) {
  // The handlers only store the failure, so logging and rethrowing happen once, below, for every
  // kind of error.
  std::exception_ptr error;
  try {
    DownloadTarget target;
    try {
      // This inner try swaps the exception before the outer handler stores it, because that
      // handler's error is logged and passed on.
      target = downloadTarget(url);
    } catch (const DownloadFormatError&) {
      // The message would carry the raw URL and its credentials.
      throw DownloadFormatError("Invalid URL: " + redactedUrl(url));
    }
    HttpRequest r;
    r.url = target.uri;
    r.headers = target.headers;
    r.totalTimeout = request().downloadTimeout;
    r.maxBodyBytes = static_cast<qint64>(maxBytes);
    // What is stored must be what the server sent whole: Qt's reader takes a broken chunked body as complete.
    r.strictFraming = true;
    HttpClient& c = client ? *client : request().downloadClient();
    auto sending = c.send(std::move(r));
    HttpResponse response = co_await sending;
    co_return response;
  } catch (const HttpFailure& f) {
    error = isBodyTooLarge(f) ? std::make_exception_ptr(tooLarge(what, maxBytes)) : std::current_exception();
  } catch (...) {
    error = std::current_exception();
  }
  commonPrint().log(logName + " error " + compactError(error) + " for " + redactedUrl(url), LogLevel::warning);
  std::rethrow_exception(error);
}

}  // namespace


Task<Profile> saveFile(Profile profile, std::string bytes, AsyncProfileValidator validator,
                       ProfileUpdateOptions options) {
  if (!validator) throw std::invalid_argument("saveFile needs a validator");
  // Callers can reach saveFile without going through update, so the size is checked here too.
  // Exactly maxBytes is still accepted.
  if (bytes.size() > options.maxBytes) throw tooLarge("profile", options.maxBytes);
  // Removed again when this frame ends without a commit.
  StagedProfileFile staged = stageProfileFile(options.profilesDir, bytes);
  auto checking = validator(staged.path(), profile.ageSecretKey);
  const std::optional<std::string> message = co_await checking;
  // The throw leaves before commit, so the staged file is dropped and the stored one stays as it
  // was.
  if (message) throw MessageException(*message);
  co_return staged.commit(profile, options.profilesDir);
}

Task<Profile> update(Profile profile, AsyncProfileValidator validator, ProfileUpdateOptions options) {
  auto downloading = cappedDownload(profile.url, options.maxBytes, options.client, "profile", "getFileResponseForUrl");
  const HttpResponse response = co_await downloading;
  // The header values go into a copy, which reaches the caller only if unpacking, validation and
  // saving all succeed.
  const Profile updated = withDownloadInfo(profile, getFileNameForDisposition(headerText(response, "content-disposition")),
                                           headerText(response, "subscription-userinfo"));
  QByteArray body = response.body.value_or(QByteArray());
  try {
    // A body within the cap can unpack to many times its size, so the limit is applied again to
    // the output. The error says "unpacked profile" to tell this case from an over-large download.
    body = decompressUnlabeled(body, options.maxBytes);
  } catch (const DecompressLimitError&) {
    throw tooLarge("unpacked profile", options.maxBytes);
  }
  // A length of 0 or an empty chunked body: the server has no profile to give.
  if (body.isEmpty()) {
    commonPrint().log("getFileResponseForUrl error: an empty body for " + redactedUrl(profile.url), LogLevel::warning);
    throw MessageException("The server sent an empty profile");
  }
  // Saves `updated`, not `profile`, or the label and quota from the headers would be lost. The
  // options are moved only here, after the last use of their cap.
  auto saving = saveFile(updated, body.toStdString(), std::move(validator), std::move(options));
  co_return co_await saving;
}

Task<std::optional<Profile>> checkAndUpdateAndCopy(Profile profile, AsyncProfileValidator validator,
                                                   ProfileUpdateOptions options) {
  // An existing file ends the call before any request, whatever its age; this fills in missing
  // files and does not refresh old ones.
  if (profile.type != ProfileType::url || QFile::exists(QString::fromStdString(profile.filePath(options.profilesDir))))
    co_return std::nullopt;
  auto updating = update(std::move(profile), std::move(validator), std::move(options));
  co_return co_await updating;
}

Profile optimizeLabel(const std::vector<Profile>& profiles, const Profile& profile) {
  Profile out = profile;
  out.label = uniqueLabelFor(profile.label, profile.defaultLabel(), [&](const std::string& candidate) {
    // The profile's own entry in the list is skipped by id, so saving it again under an unchanged
    // label is no clash.
    for (const Profile& p : profiles)
      if (p.id != profile.id && p.label == candidate) return true;
    return false;
  });
  return out;
}

Task<std::optional<std::string>> scriptContent(Script script, std::string scriptsDir) {
  // The script and the directory are moved into the closure, so the worker owns what it reads
  // after this call has returned.
  return runInWorker([script = std::move(script), dir = std::move(scriptsDir)] { return script.content(dir); });
}

Task<Script> updateScript(Script script, std::string scriptsDir, std::size_t maxBytes, HttpClient* client) {
  // Checked before the optional is dereferenced for the download.
  if (!script.url) throw std::invalid_argument("Only a downloaded script can be updated");
  auto downloading = cappedDownload(*script.url, maxBytes, client, "script", "getTextResponseForUrl");
  const HttpResponse response = co_await downloading;
  // The body goes to save as received: the unpacking and the validator belong to profiles only.
  co_return script.save(scriptsDir, response.body.value_or(QByteArray()).toStdString());
}

}  // namespace quorvex

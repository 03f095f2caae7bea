/*
 * Brings the local game files up to the server's version in two stages, driven by coroutine
 * callbacks. CheckDownload asks for the server version, then CheckVertionFile and
 * DecrypVertionFile take turns, each version file naming the one before it, while the queue
 * _strList fills. Once _walkDone is set, Update starts one download at a time from the front of
 * the queue and LoadOneFile removes each finished entry. After the last one the gathered files are
 * installed, the version is stored and GameStart destroys the object. A failure on the way only
 * sets _failed, which is judged at the end.
 */
#include "resources/Download.h"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <memory>

#include "engine/Application.h"
#include "engine/Log.h"
#include "engine/PlayerPrefs.h"
#include "engine/UI.h"
#include "platform/Http.h"
#include "platform/Xml.h"
#include "session/VertionConfig.h"

Download* Download::_instance = nullptr;
// Shared by all updaters, not held per object: Update sets it, LoadOneFile clears it.
bool Download::_downloading = false;

namespace {

// Empty parts are kept and there is always at least one: "a//b" gives "a", "" and "b", and an
// empty text gives one empty part. Callers may therefore read parts[0] unchecked.
std::vector<std::string> SplitOn(const std::string& text, char sep) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t at = text.find(sep, start);
    if (at == std::string::npos) {
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, at - start));
    start = at + 1;
  }
}

/// Decimal integer with an optional sign; 0 when it does not parse.
int ToInt(const std::string& text) {
  std::string_view s(text);
  // from_chars accepts a minus sign but no plus sign, so the plus is taken off first.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  int value = 0;
  auto res = std::from_chars(s.data(), s.data() + s.size(), value);
  // The whole text must be used up: "12a" gives 0 and not 12, and so does a number too large for
  // int.
  if (res.ec != std::errc() || res.ptr != s.data() + s.size()) return 0;
  return value;
}

bool IsDigits(const std::string& s) {
  // Nine digits at most keep the value within 999999999, so ToInt cannot overflow on a part that
  // passed.
  if (s.empty() || s.size() > 9) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

/// Three decimal integers separated by "." (1.0.3). Anything else must not reach a file path.
bool IsVersionText(const std::string& version) {
  auto parts = SplitOn(version, '.');
  return parts.size() == 3 && IsDigits(parts[0]) && IsDigits(parts[1]) && IsDigits(parts[2]);
}

/// A name that stays inside "GameFiles/": no separators, no parent or current folder, no drive.
bool IsSafeFileName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (char c : name)
    if (c == '/' || c == '\\' || c == ':' || c == '\0') return false;
  return true;
}

// A line break after the version in the server's reply would otherwise spoil the comparison with
// "0.0.0" and the digit check. Text of nothing but white space becomes empty.
std::string Trim(const std::string& text) {
  size_t b = text.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  size_t e = text.find_last_not_of(" \t\r\n");
  return text.substr(b, e - b + 1);
}

}  // namespace

void Download::Reflect(engine::TypeBuilder<Download>& t) {
  t.Field("_ip", &Download::_ip).Field("_port", &Download::_port).Field("_slider", &Download::_slider);
}

void Download::Awake() { _instance = this; }

void Download::OnDestroy() {
  // Another updater may have taken the slot in its Awake; it must stay registered.
  if (_instance == this) _instance = nullptr;
  // A download cut short by the destroy must not block the next updater.
  _downloading = false;
}

void Download::Report(const std::string& line) {
  if (_report) _report(line);
}

void Download::SetSlider(float value) {
  if (engine::Slider* slider = _slider.get()) slider->SetValue(value);
}

std::string Download::VersionText() const {
  return std::to_string(_v1) + "." + std::to_string(_v2) + "." + std::to_string(_v3);
}

// The queue, _visited and _failed are not reset here, so one object serves one update. Without a
// persistent data folder the callback is kept but not run.
void Download::CheckDownload(const std::string& ip, const std::string& port, const std::string& resPath,
                             const std::string& versionPaht, std::function<void()> callback) {
  SetSlider(0);
  _loadOverFun = std::move(callback);
  _ip = ip;
  _port = port;
  _resPath = resPath;
  _versionPaht = versionPaht;
  std::string persistent = engine::Application::persistentDataPath();
  if (persistent.empty()) {
    engine::Log::Error("Download: no persistent data folder");
    return;
  }
  _downPath = persistent + "/";
  // What an earlier update left half gathered is of no use: it starts again from nothing.
  std::error_code ec;
  std::filesystem::remove_all(GatherPath(), ec);

  if (engine::PlayerPrefs::GetInt("V3") > 0) {
    _v1 = engine::PlayerPrefs::GetInt("V1");
    _v2 = engine::PlayerPrefs::GetInt("V2");
    _v3 = engine::PlayerPrefs::GetInt("V3");
  } else {
    const VertionConfig& config = VertionConfig::Instance();
    _v1 = config.v1;
    _v2 = config.v2;
    _v3 = config.v3;
  }

  const std::string url = GetVURL();
  StartCoroutine(SendGet(
      url,
      [this](const std::string& body) {
        _serverVersion = Trim(body);
        Report("server version " + _serverVersion + ", local " + VersionText());
        CheckVertionFile(_serverVersion);
      },
      [this, url](const std::string& error) { Report("cannot ask " + url + " for the version: " + error); }));
}

// With 1.0.3 installed, "1.0.4" is bigger and "1.0.3" is not. Fewer than three parts is never
// bigger, so the empty text from an unreadable version file ends the walk. Parts that are no
// numbers count as 0, so "a.b.c" passes here and is turned down by IsVersionText.
bool Download::IsBigger(const std::string& version) const {
  auto parts = SplitOn(version, '.');
  if (parts.size() < 3) return false;
  int a = ToInt(parts[0]);
  int b = ToInt(parts[1]);
  int c = ToInt(parts[2]);
  return a > _v1 || b > _v2 || c > _v3 || (a == 0 && b == 0 && c == 0);
}

std::string Download::GetVURL() const {
  std::string url = "http://" + _ip + ":" + _port + "/" + _versionPaht;
  engine::Log::Info(url);
  return url;
}

std::string Download::GetURL(const std::string& name) const {
  std::string url = "http://" + _ip + ":" + _port + "/" + _resPath + "?path=vertion/&name=" + name;
  engine::Log::Info(url);
  return url;
}

std::string Download::GetURL(const std::string& vertion, const std::string& name) const {
  std::string url = "http://" + _ip + ":" + _port + "/" + _resPath + "?path=" + vertion + "/&name=" + name;
  engine::Log::Info(url);
  return url;
}

// The parameters are taken by value because the routine goes on after the caller has returned;
// references could dangle by then.
engine::Routine Download::SendGet(std::string url, std::function<void(const std::string&)> callback,
                                  std::function<void(const std::string&)> onFailure) {
  auto request = std::make_unique<tb::HttpGet>(url);
  co_await engine::WaitUntil{[req = request.get()] { return req->Finished(); }};
  if (request->GetState() == tb::HttpGet::State::Failed) {
    engine::Log::Error("SendGet " + url + ": " + request->Error());
    if (onFailure) onFailure(request->Error());
    co_return;
  }
  std::string body = request->TakeText();
  if (callback) callback(body);
}

engine::Routine Download::SendGetFile(std::string localPath, std::string url,
                                      std::function<void(const std::string&)> callback,
                                      std::function<void()> onFailure) {
  tb::HttpGet::Options options;
  // 64 reads' worth, 655360 bytes, as at most one chunk is taken out per frame.
  options.bufferLimit = 64 * static_cast<size_t>(kChunkBytes);
  auto request = std::make_unique<tb::HttpGet>(url, options);
  // Waits only for the headers, so the body can be written while it is still arriving; Finished()
  // also ends the wait when the request fails before any headers.
  co_await engine::WaitUntil{[req = request.get()] { return req->HeadersReceived() || req->Finished(); }};
  if (request->GetState() == tb::HttpGet::State::Failed) {
    engine::Log::Error("SendGetFile " + url + ": " + request->Error());
    if (onFailure) onFailure();
    co_return;
  }

  size_t slash = localPath.rfind('/');
  if (slash != std::string::npos) {
    std::error_code ec;
    // The error is not looked at here: if the folder is missing, opening the file below fails and
    // is reported there.
    std::filesystem::create_directories(localPath.substr(0, slash), ec);
  }
  // Written beside the target and moved over it when complete: a broken download never replaces
  // a good earlier copy with a truncated one.
  const std::string partPath = localPath + ".part";
  std::ofstream out(partPath, std::ios::binary | std::ios::trunc);
  if (!out) {
    engine::Log::Error("SendGetFile cannot write " + partPath);
    if (onFailure) onFailure();
    co_return;
  }

  std::vector<std::uint8_t> chunk(static_cast<size_t>(kChunkBytes));
  for (;;) {
    // A read may give nothing when no data has arrived yet; the loop then just tries again next
    // frame. One read per frame caps the speed: at 60 frames a second, 614400 bytes.
    size_t n = request->Read(chunk);
    if (n > 0) {
      out.write(reinterpret_cast<const char*>(chunk.data()), static_cast<std::streamsize>(n));
      _downloaded += static_cast<float>(n);
    }
    if (request->AtEnd() || request->GetState() == tb::HttpGet::State::Failed) break;
    co_await engine::NextFrame();
  }
  // Closing before the test flushes the last bytes, so a write that fails only now, on a full disk
  // for instance, still shows in out. Windows also refuses to rename a file that is open.
  out.close();

  std::error_code ec;
  if (request->GetState() == tb::HttpGet::State::Failed || !out) {
    std::filesystem::remove(partPath, ec);
    engine::Log::Error("SendGetFile " + url + ": " +
                       (out ? request->Error() : std::string("cannot write ") + partPath));
    if (onFailure) onFailure();
    co_return;
  }
  // Replaces an existing file of that name. Both paths are in the same folder, so this is a move
  // and not a copy.
  std::filesystem::rename(partPath, localPath, ec);
  if (ec) {
    std::filesystem::remove(partPath, ec);
    engine::Log::Error("SendGetFile cannot store " + localPath);
    if (onFailure) onFailure();
    co_return;
  }
  if (callback) callback(localPath);
}

// Lets Update start on the queue. With nothing queued no download would ever reach LoadOneFile, so
// the update is finished right here.
void Download::EndWalk() {
  _walkDone = true;
  if (!_strList.empty()) return;
  Report(_failed ? "incomplete, version stays " + VersionText() + " (the log says why)"
                 : "up to date at version " + VersionText());
  GameStart();
}

// One step of the walk from newest to oldest. With 1.0.3 installed and 1.0.5 on the server, it
// fetches 1.0.5.xml, whose lastv is 1.0.4, then 1.0.4.xml, whose lastv 1.0.3 is not bigger and
// ends the walk.
void Download::CheckVertionFile(const std::string& version) {
  engine::Log::Info(version);
  if (version == "0.0.0") {
    // The start of the version history: the walk stops here without ending the update; files
    // queued on the way still download.
    _walkDone = true;
    return;
  }
  if (!IsBigger(version)) {
    EndWalk();
    return;
  }
  // Has to come before the version is used as a file name and in the URL below.
  if (!IsVersionText(version)) {
    engine::Log::Warning("Download: bad version text \"" + version + "\", walk ends");
    _failed = true;
    EndWalk();
    return;
  }
  // A loop is not counted as a failure: what has been queued so far is still downloaded and
  // installed.
  if (_visited.count(version)) {
    engine::Log::Warning("Download: version chain returns to " + version + ", walk ends");
    EndWalk();
    return;
  }
  _visited.insert(version);
  std::string path = _downPath + version + ".xml";
  StartCoroutine(SendGetFile(
      path, GetURL(version + ".xml"),
      [this, version](const std::string& stored) {
        engine::Log::Info("in " + version);
        // Must be set before the file is read, because DecrypVertionFile accepts only entries
        // whose folder equals it.
        _loadVertion = version;
        CheckVertionFile(DecrypVertionFile(stored));
      },
      [this] {
        _failed = true;
        EndWalk();
      }));
}

std::string Download::DecrypVertionFile(const std::string& xmlPath) {
  std::string error;
  std::optional<tb::XmlElement> root = tb::LoadXmlFile(xmlPath, &error);
  if (!root) {
    engine::Log::Error("Version file " + xmlPath + " unreadable: " + error);
    _failed = true;
    return {};
  }
  // Stays empty when the file has no lastv element, which ends the walk.
  std::string lastv;
  for (const tb::XmlElement& element : root->children) {
    if (element.name == "lastv") {
      lastv = element.text;
    } else if (element.name == "size") {
      (void)ToInt(element.text);
    } else if (element.name == "file") {
      if (element.children.empty()) continue;
      // An entry whose first child is "1.0.5/map.dat" and whose size is "2048" queues "1.0.5",
      // "map.dat", the second child's text and "2048".
      auto path = SplitOn(element.children[0].text, '/');
      const std::string name = path.size() > 1 ? path[1] : std::string();
      bool queued = false;
      // Names sit at 1, 5, 9 and so on. The walk runs from newest to oldest, so a name already
      // present came from a newer version, or from earlier in this same file.
      for (size_t i = 1; path.size() > 1 && i < _strList.size(); i += 4) queued |= _strList[i] == name;
      if (queued) {
        engine::Log::Info("JUMP" + path[0] + "  " + name);
        continue;  // the newer version's copy stays queued
      }
      const std::string& text = element.children[0].text;
      bool safe = text.empty() || (text.front() != '/' && text.find('\\') == std::string::npos);
      // Starts at 1 because the first part is checked below, where it must equal _loadVertion.
      for (size_t i = 1; i < path.size(); ++i) safe = safe && IsSafeFileName(path[i]);
      // A listed file that cannot be fetched means the version cannot be installed whole.
      if (!safe) {
        engine::Log::Warning("Version file " + xmlPath + ": unsafe file name \"" + text + "\" skipped");
        _failed = true;
        continue;
      }
      // Only whole, well-formed entries go in, so the queue keeps its four-entry groups.
      if (element.children.size() != 3 || path.size() != 2 || path[0] != _loadVertion ||
          element.children[2].name != "size") {
        engine::Log::Warning("Version file " + xmlPath + ": malformed file entry \"" + element.children[0].text +
                             "\" skipped");
        _failed = true;
        continue;
      }
      _strList.push_back(path[0]);
      _strList.push_back(name);
      ++_downCount;
      _strList.push_back(element.children[1].text);
      _strList.push_back(element.children[2].text);
      // _total starts at 1, so the division in LoadOneFile has a divisor even if every size reads
      // as 0.
      _total += static_cast<float>(ToInt(element.children[2].text));
    }
  }
  return lastv;
}

// _downloading keeps this to one file at a time, although it runs every frame.
void Download::Update() {
  if (_downloading || !_walkDone || _strList.size() <= 2) return;
  _downloading = true;
  // Copied, since LoadOneFile erases these entries when the download ends.
  const std::string folder = _strList[0];
  const std::string name = _strList[1];
  Report("file " + std::to_string(_downloadedCount + 1) + " of " + std::to_string(_downCount) + ": " + name + " (" +
         _strList[3] + " bytes)");
  StartCoroutine(SendGetFile(
      GatherPath() + name, GetURL(folder, name), [this](const std::string& path) { LoadOneFile(path); },
      [this] {
        // A failed file still goes through LoadOneFile. Otherwise the count would never reach
        // _downCount, _downloading would stay set and the update would never end.
        _failed = true;
        LoadOneFile({});
      }));
}

// Runs once per file, fetched or failed. Until the count reaches _downCount it only drops the
// front group and lets Update start the next; with three files, the third call finishes the
// update.
void Download::LoadOneFile(const std::string&) {
  ++_downloadedCount;
  _strList.erase(_strList.begin(), _strList.begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(4, _strList.size())));
  _downloading = false;
  if (_downloadedCount != _downCount) return;
  _strList.clear();
  _downloadedCount = 0;
  // With any failure the install is not even tried, and the gathered files are thrown away.
  if (_failed || !InstallGathered()) {
    std::error_code ec;
    std::filesystem::remove_all(GatherPath(), ec);
    engine::Log::Warning("Download incomplete, version stays " + VersionText());
    Report("incomplete, version stays " + VersionText() + " (the log says which file failed)");
    GameStart();
    return;
  }
  // The server's version is stored, not _loadVertion, which by now is the oldest one walked. It is
  // written only after the install, so a stop in between makes the next start fetch the files
  // again.
  auto parts = SplitOn(_serverVersion, '.');
  _v1 = ToInt(parts[0]);
  _v2 = parts.size() > 1 ? ToInt(parts[1]) : 0;
  _v3 = parts.size() > 2 ? ToInt(parts[2]) : 0;
  engine::PlayerPrefs::SetInt("V1", _v1);
  engine::PlayerPrefs::SetInt("V2", _v2);
  engine::PlayerPrefs::SetInt("V3", _v3);
  SetSlider(_downloaded / _total);
  engine::Log::Info("ALL OVER WIN " + VersionText());
  Report("version " + VersionText() + " installed (" + std::to_string(_downCount) + " files)");
  GameStart();
}

bool Download::InstallGathered() {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path target = _downPath + "GameFiles";
  fs::create_directories(target, ec);
  for (const fs::directory_entry& entry : fs::directory_iterator(GatherPath(), ec)) {
    // Takes the place of an older file of the same name. Both folders lie under _downPath, so
    // nothing needs copying.
    fs::rename(entry.path(), target / entry.path().filename(), ec);
    if (ec) {
      engine::Log::Error("Download cannot move " + entry.path().string() + " into " + target.string() + ": " + ec.message());
      return false;
    }
  }
  fs::remove_all(GatherPath(), ec);
  return true;
}

// Reached after complete and incomplete updates alike, so the callback cannot take it as proof of
// a new version. The object is destroyed last because the callback and the slider are its members.
void Download::GameStart() {
  engine::Log::Info("GameStart " + VersionText());
  SetSlider(0.95f);
  if (_loadOverFun) _loadOverFun();
  SetSlider(1);
  engine::Destroy(gameObject());
}

TB_REGISTER_COMPONENT(Download)

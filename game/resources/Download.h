#pragma once
// Updates the downloadable files from the HTTP resource server: asks for the current version,
// walks the chain of version files back to the local version, queues the files each version
// added (the newest copy of a name wins), downloads them one at a time, stores the new version
// and calls back. Files are gathered in "<persistent data>/GameFiles.part/" and moved into
// "GameFiles/" only once every file of the update has arrived, so a broken update leaves
// GameFiles/ and the stored version as they were.
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Registry.h"
#include "engine/Routine.h"

namespace engine {
class Slider;
}

class Download : public engine::Component {
 public:
  /// Bytes written to a file per frame at most.
  static constexpr int kChunkBytes = 10240;

  /// The live updater, set before its first frame; null once it has finished.
  static Download* Instance() { return _instance; }

  /// Starts the update; `callback` runs once it is complete (not after an HTTP error).
  void CheckDownload(const std::string& ip, const std::string& port, const std::string& resPath,
                     const std::string& versionPaht, std::function<void()> callback);
  /// Whether `version` ("a.b.c") is newer than the local one; each part is compared on its own.
  bool IsBigger(const std::string& version) const;

  /// The current-version URL (logged).
  std::string GetVURL() const;
  /// The URL of a version file `name` (logged).
  std::string GetURL(const std::string& name) const;
  /// The URL of resource file `name` of version folder `vertion` (logged).
  std::string GetURL(const std::string& vertion, const std::string& name) const;

  /// Waiting routine: GET of a text; calls back with the body, or logs the error and calls
  /// `onFailure` with it.
  engine::Routine SendGet(std::string url, std::function<void(const std::string&)> callback,
                          std::function<void(const std::string&)> onFailure = {});
  /// Waiting routine: streams `url` into `localPath`, at most kChunkBytes per frame, then calls
  /// back with `localPath`. A failed or short body is logged, leaves any earlier file as it was
  /// and calls `onFailure` instead.
  engine::Routine SendGetFile(std::string localPath, std::string url,
                              std::function<void(const std::string&)> callback,
                              std::function<void()> onFailure = {});
  /// Reads the version file of `_loadVertion` at `xmlPath` into the queue; returns its "lastv".
  std::string DecrypVertionFile(const std::string& xmlPath);
  /// Ends the update: slider 0.95, the callback, slider 1, then the object goes.
  void GameStart();

  void Awake() override;
  void Update() override;
  void OnDestroy() override;

  static void Reflect(engine::TypeBuilder<Download>& t);

  /// Told one line per step a person would follow (the server's version, each file, the end);
  /// may be empty.
  std::function<void(const std::string&)> _report;

  int _v1 = 0;
  int _v2 = 0;
  int _v3 = 0;
  std::string _ip;
  std::string _port = "8082";
  std::string _resPath;
  std::string _versionPaht;
  std::string _downPath;
  std::string _serverVersion;
  std::string _loadVertion;
  int _downCount = 0;
  int _downloadedCount = 0;
  std::function<void()> _loadOverFun;
  engine::Ref<engine::Slider> _slider;
  float _total = 1;
  float _downloaded = 0;
  /// A file download is under way.
  static bool _downloading;
  /// Four entries per file: version folder, file name, second value, size text.
  std::vector<std::string> _strList;

 private:
  void CheckVertionFile(const std::string& version);
  void EndWalk();
  void LoadOneFile(const std::string& path);
  void SetSlider(float value);
  void Report(const std::string& line);
  /// Moves the gathered files into GameFiles/; false (logged) when one cannot be moved.
  bool InstallGathered();
  std::string GatherPath() const { return _downPath + "GameFiles.part/"; }
  std::string VersionText() const;

  static Download* _instance;
  /// The version walk has ended; files are fetched only then, so an older copy of a name can
  /// never be fetched after the newer one and the update cannot finish half-way through the walk.
  bool _walkDone = false;
  /// Some version file or resource file failed: the update ends without storing the version, so
  /// the next start tries again.
  bool _failed = false;
  /// Versions whose file has been fetched, so a looping chain ends.
  std::set<std::string> _visited;
};

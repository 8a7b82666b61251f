#pragma once

// One settings file kept as a GuardedFile: a write goes to P.tmp and is moved over P, with P.bak
// set aside only while a second move is tried, so that a crash leaves the old text or the new one.
// A read restores P from P.bak when a write was cut off between its moves. The file work runs in
// async::runInBackground; errors are the file system's (os::FileSystemError) or the decoder's.
//
//     JsonFileClientSettingsStorage file(u"/home/u/.local/share/app/client_settings.json"_s);
//     co_await file.write(text);

#include "client_application/settings_storage/client_settings_storage.h"
#include "platform/os/guarded_file.h"

namespace vexo {

class JsonFileClientSettingsStorage : public ClientSettingsStorage {
public:
    // `ops` must outlive the storage; tests pass one that fails chosen operations.
    explicit JsonFileClientSettingsStorage(QString path, os::FileOps *ops = &os::realFileOps());

    async::Future<std::optional<QString>> read() override;
    async::Future<void> write(QString text) override;
    QString path() const override { return file_.path(); }

    // P or P.bak is on disk; blocks on the file system.
    bool existsOnDisk() const;

private:
    os::GuardedFile file_;
    os::FileOps *ops_;
};

}  // namespace vexo

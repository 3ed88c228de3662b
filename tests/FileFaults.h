// The machine working against a file: a full file system (a small tmpfs filled up) and file
// access as an ordinary user while the tests run as root (the file-system user id of this thread
// only, which also drops root's right to read any file).
#pragma once

#include <QDir>
#include <QFile>
#include <QString>

#include <sys/fsuid.h>
#include <sys/mount.h>
#include <unistd.h>

namespace filefaults {

// A tmpfs of `kib` KiB over `dir` for as long as the object lives; mounted() is false where this
// run may not mount (not root, or no mount namespace of its own).
class SmallDisk {
public:
  SmallDisk(const QString& dir, int kib) : dir_(dir) {
    QDir().mkpath(dir);
    const QByteArray options = "size=" + QByteArray::number(kib) + "k,mode=0755";
    mounted_ = ::mount("tmpfs", QFile::encodeName(dir).constData(), "tmpfs", 0, options.constData()) == 0;
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(QFile::encodeName(dir_).constData(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  bool mounted() const { return mounted_; }
  // From now on nothing can be written there (as on a write-protected stick).
  bool makeReadOnly() const {
    return mounted_ && ::mount(nullptr, QFile::encodeName(dir_).constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
  }

  // Writes a file until the disk takes no more.
  void fill() const {
    QFile filler(dir_ + QStringLiteral("/filler"));
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return;
    const QByteArray block(4096, 'f');
    while (filler.write(block) > 0) {
    }
    // The last partial block, byte by byte in larger steps, so not even a small file fits.
    while (filler.write("f", 1) == 1) {
    }
  }

private:
  QString dir_;
  bool mounted_ = false;
};

// This thread reads and writes files as the user "nobody" while the object lives. active() is
// false where the run is not root: the test's own user is then one already.
class AsNobody {
public:
  AsNobody() {
    if (::geteuid() != 0) return;
    ::setfsgid(65534);
    ::setfsuid(65534);
    active_ = ::setfsuid(uid_t(-1)) == 65534;
  }
  ~AsNobody() {
    if (::geteuid() != 0) return;
    ::setfsuid(0);
    ::setfsgid(0);
  }
  AsNobody(const AsNobody&) = delete;
  AsNobody& operator=(const AsNobody&) = delete;
  bool active() const { return active_; }

private:
  bool active_ = false;
};

}  // namespace filefaults

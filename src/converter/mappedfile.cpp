/*
 * Maps whole files read-only and shares one mapping among streams that name the same absolute
 * path. A MappedStream takes a reference through AcquireView when constructed and gives it back in
 * its destructor; ReleaseView unmaps and closes the file when the count reaches zero. The stream's
 * reads go through At, which checks the range. The mutex guards the list and its counts, while
 * each stream keeps its own position.
 */
#include "mappedfile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <list>
#include <mutex>

#include "giscore.h"
#include "common/paths.h"

namespace drovik {

namespace {

std::mutex g_viewsLock;
// A list, because callers keep pointers to its elements: adding or erasing other views must not
// move them.
std::list<SharedView> g_views;

[[noreturn]] void mappingError(const std::string& path, int stage, int err) {
    std::string msg = FormatTemplate(kMsgMapping, path, stage) + ", " + std::strerror(err) +
                      " (errno " + std::to_string(err) + ")";
    throw EGIS_Exception(msg, 30, "EFOpenError");
}

}  // namespace

SharedView* AcquireView(const std::string& path) {
    const std::string abs = AbsolutePath(path);
    std::lock_guard<std::mutex> lock(g_viewsLock);
    for (SharedView& v : g_views) {
        if (v.path == abs) {
            ++v.refCount;
            return &v;
        }
    }
    // Non-blocking, so that a FIFO cannot hold the open.
    int fd = ::open(abs.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) mappingError(abs, 1000000, errno);
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        // Saved first, since close may overwrite errno.
        int err = errno;
        ::close(fd);
        mappingError(abs, 2000000, err);
    }
    if (orv::isSpecialFileMode(st.st_mode)) {
        ::close(fd);
        throw EGIS_Exception(orv::notRegularFileMessage(abs), 0, "EFOpenError");
    }
    if (st.st_size <= 0 || S_ISDIR(st.st_mode)) {
        // An empty file cannot be mapped; a folder is no file to map.
        ::close(fd);
        mappingError(abs, 3000000, S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
    }
    void* base = ::mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    if (base == MAP_FAILED) {
        int err = errno;
        ::close(fd);
        mappingError(abs, 4000000, err);
    }
    g_views.push_back(SharedView{abs, 1, fd, static_cast<const unsigned char*>(base), st.st_size});
    return &g_views.back();
}

void ReleaseView(SharedView* view) {
    if (!view) return;
    std::lock_guard<std::mutex> lock(g_viewsLock);
    if (--view->refCount > 0) return;
    ::munmap(const_cast<unsigned char*>(view->base), static_cast<size_t>(view->size));
    ::close(view->fd);
    for (auto it = g_views.begin(); it != g_views.end(); ++it) {
        if (&*it == view) {
            g_views.erase(it);
            break;
        }
    }
}

int OpenViewCount() {
    std::lock_guard<std::mutex> lock(g_viewsLock);
    return static_cast<int>(g_views.size());
}

MappedStream::MappedStream(const std::string& path) : path_(AbsolutePath(path)) {
    // If this throws, the destructor does not run, and no reference has been taken that would need
    // releasing.
    view_ = AcquireView(path_);
    base_ = view_->base;
    size_ = view_->size;
}

MappedStream::~MappedStream() { ReleaseView(view_); }

void MappedStream::Corrupt() const { throw EGIS_Exception(kMsgCorrupt, path_); }

const unsigned char* MappedStream::At(int64_t offset, int64_t count) const {
    // Subtracting avoids the overflow that offset + count could cause. In a file of 100 bytes,
    // offset 96 passes with count 4 and fails with 5; offset 100 fails even with count 0.
    if (offset < 0 || count < 0 || offset >= size_ || count > size_ - offset) Corrupt();
    return base_ + offset;
}

void MappedStream::Read(void* buf, int64_t count) {
    // At throws before the position moves, so a failed read leaves it where it was. Seek does no
    // check, so a bad position shows up here.
    std::memcpy(buf, At(pos_, count), static_cast<size_t>(count));
    pos_ += count;
}

int32_t MappedStream::ReadBE32() {
    const unsigned char* p = At(pos_, 4);
    pos_ += 4;
    return LoadBE32(p);
}

int32_t MappedStream::ReadLE32() {
    const unsigned char* p = At(pos_, 4);
    pos_ += 4;
    return LoadLE32(p);
}

double MappedStream::ReadDouble() {
    const unsigned char* p = At(pos_, 8);
    pos_ += 8;
    return LoadDouble(p);
}

}  // namespace drovik

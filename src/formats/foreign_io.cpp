// The shared steps of the foreign readers and writers.
#include "formats/foreign_io.h"
#include "formats/save_flow.h"

#include "document/flatten.h"

#include <cmath>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <istream>
#include <new>
#include <utility>

#include "document/document_host.h"
#include "document/items.h"
#include "document/picture_factory.h"
#include "host/xattr.h"
#include "platform/indexed_string.h"
#include "platform/kv_file.h"
#include "raster/picture_database.h"

void foreign_alert(int16_t number) { GetForeignHost().stop_alert(number); }

std::string foreign_file_name(const std::string& path) {
    const auto k = path.find_last_of('/');
    return k == std::string::npos ? path : path.substr(k + 1);
}

void foreign_cut_short(const std::string& path) {
    GetForeignHost().message("Error Messages", "File is cut short", foreign_file_name(path));
}

std::string foreign_document_path(canvas* doc) {
    return doc->getFullPathPOSIX();
}

// ---- input ----

ForeignInput::ForeignInput(std::istream& in) : in_(in) {
    in_.clear();
    in_.seekg(0, std::ios::end);
    const auto end = in_.tellg();
    in_.clear();
    in_.seekg(0, std::ios::beg);
    length_ = end > 0 ? static_cast<uint64_t>(end) : 0;
}

bool ForeignInput::seek(uint64_t offset) {
    if (offset > length_) return false;
    in_.clear();
    in_.seekg(static_cast<std::streamoff>(offset), std::ios::beg);
    position_ = offset;
    return static_cast<bool>(in_);
}

size_t ForeignInput::read_some(void* dst, size_t count) {
    count = static_cast<size_t>(std::min<uint64_t>(count, remaining()));
    if (count == 0) return 0;
    in_.read(static_cast<char*>(dst), static_cast<std::streamsize>(count));
    const auto got = static_cast<size_t>(std::max<std::streamsize>(in_.gcount(), 0));
    position_ += got;
    if (got < count) in_.clear();
    return got;
}

bool ForeignInput::read(void* dst, size_t count) {
    const size_t got = read_some(dst, count);
    if (got < count) std::memset(static_cast<char*>(dst) + got, 0, count - got);
    return got == count;
}

bool ForeignRefill::refill() {
    if (pos_ > 0) {
        std::memmove(data_.data(), data_.data() + pos_, end_ - pos_);
        end_ -= pos_;
        pos_ = 0;
    }
    size_t room = data_.size() - end_;
    if (in_.position() >= limit_) room = 0;
    else room = static_cast<size_t>(std::min<uint64_t>(room, limit_ - in_.position()));
    end_ += in_.read_some(data_.data() + end_, room);
    return end_ > pos_;
}

template <typename T>
static bool sized_buffer(std::vector<T>& buffer, uint64_t count) {
    // Nothing asked of these buffers comes near this; a larger figure is a damaged header.
    constexpr uint64_t kMaxBytes = uint64_t(1) << 31;
    if (count > kMaxBytes / sizeof(T)) {
        foreign_alert(kAlertOutOfMemory);
        return false;
    }
    try {
        buffer.assign(static_cast<size_t>(count), T{});
    } catch (const std::bad_alloc&) {
        buffer.clear();
        foreign_alert(kAlertOutOfMemory);
        return false;
    }
    return true;
}

bool foreign_buffer(std::vector<uint8_t>& buffer, uint64_t bytes) { return sized_buffer(buffer, bytes); }
bool foreign_buffer(std::vector<uint32_t>& buffer, uint64_t count) { return sized_buffer(buffer, count); }

namespace {
constexpr double kMetresPerInch = 0.0254;
}  // namespace

uint32_t metres_of_inches(double per_inch) {
    const double v = std::round(per_inch / kMetresPerInch);
    return v <= 0 ? 0u : v >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<uint32_t>(v);
}

float inches_of_metres(uint32_t per_metre) {
    const double exact = per_metre * kMetresPerInch;
    const double whole = std::round(exact);
    if (whole > 0 && metres_of_inches(whole) == per_metre) return static_cast<float>(whole);
    return static_cast<float>(exact);
}

// ---- the document ----

ForeignDocument::~ForeignDocument() {
    if (doc_) dispose_picture(doc_);
}

bool ForeignDocument::create(int64_t rows, int64_t columns, uint32_t fill) {
    if (rows >= 1 && columns >= 1 && rows <= kMaxDocumentSide && columns <= kMaxDocumentSide)
        doc_ = make_picture(static_cast<int16_t>(rows), static_cast<int16_t>(columns), path_, fill, true, true);
    if (!doc_) {
        foreign_alert(kAlertNoDocument);
        return false;
    }
    rows_ = static_cast<int>(rows);
    columns_ = static_cast<int>(columns);
    return true;
}

IPictureDatabase* ForeignDocument::pixels() const { return doc_ ? doc_->pd.get() : nullptr; }

void ForeignDocument::put_row(int row, unsigned* pixels) {
    doc_->pd->pb_put(static_cast<short>(row), 0, static_cast<short>(columns_), pixels);
}

canvas* ForeignDocument::finish(float resolution) {
    if (!doc_) return nullptr;
    doc_->resolution = resolution;
    if (!flags_.revert) return std::exchange(doc_, nullptr);
    // revert_picture shows alert 73 itself when it cannot resize the current document.
    canvas* target = revert_picture(static_cast<int16_t>(rows_), static_cast<int16_t>(columns_), false);
    if (!target) return nullptr;
    if (target != doc_) {
        std::swap(target->pd.ref, doc_->pd.ref);
        std::swap(target->pd.flag, doc_->pd.flag);
        // Layers and channels the file brought go on top of what the document keeps.
        for (auto [from, to] : {std::pair{&doc_->children, &target->children}, std::pair{&doc_->channels, &target->channels}}) {
            if (!from->prev) continue;
            if (!to->prev) initqueue(to);
            while (!emptyqueue(from)) {
                queue* q = from->next;
                remqueue(q);
                insqueue(to->prev, q);
            }
        }
        target->resolution = resolution;
        dispose_picture(std::exchange(doc_, nullptr));
    }
    return target;
}

// ---- progress ----

ForeignProgress::ForeignProgress(short list, short index) {
    std::wstring title;
    GetIndexString(title, list, index);
    GetForeignHost().wk_start(title);
}

ForeignProgress::~ForeignProgress() { GetForeignHost().wk_done(); }

bool ForeignProgress::step(int64_t done, int64_t total, bool test_cancel) {
    const int64_t f = total > 0 ? std::min<int64_t>(done * 65536 / total, 65535) : 0;
    return GetForeignHost().wk_fraction(static_cast<int32_t>(f), test_cancel);
}

// ---- writers ----

bool foreign_writer_start(canvas* doc) {
    if (auto f = GetDocumentHost().set_cursor) f(4);
    if (!doc || doc->height < 1 || doc->width < 1) {
        foreign_alert(kAlertEmptyDocument);
        return false;
    }
    return true;
}

CompositeRows::CompositeRows(canvas* doc) : doc_(doc) { composite_start(); }

bool CompositeRows::get(int row, unsigned* pixels, bool keep_transparency, bool over_canvas) {
    CompositeOptions options;
    options.alpha_aware = keep_transparency;
    options.clear_background_mask = over_canvas;
    if (pb_get_composited(doc_, row, 0, doc_->width, pixels, options)) return true;
    foreign_alert(kAlertOutOfMemory);
    return false;
}

namespace {
constexpr size_t kOutputBuffer = 1 << 16;

std::string folder_of(const std::string& path) {
    const auto k = path.find_last_of('/');
    return k == std::string::npos ? std::string(".") : (k == 0 ? std::string("/") : path.substr(0, k));
}
}  // namespace

std::unique_ptr<ForeignOutput> ForeignOutput::open(canvas* doc, uint64_t expected, const char* type) {
    return open_path(foreign_document_path(doc), expected, type);
}

std::unique_ptr<ForeignOutput> ForeignOutput::open_path(const std::string& path, uint64_t expected,
                                                        const char* type) {
    // The volume needs room for the file, less what the file it replaces frees.
    struct statvfs vfs {};
    if (statvfs(folder_of(path).c_str(), &vfs) == 0) {
        const uint64_t free_bytes = uint64_t(vfs.f_bavail) * vfs.f_frsize;
        uint64_t old_size = 0;
        if (struct stat st {}; ::stat(path.c_str(), &st) == 0) old_size = static_cast<uint64_t>(st.st_size);
        if (expected > free_bytes + old_size) {
            foreign_alert(kAlertDiskFull);
            return nullptr;
        }
    }
    std::unique_ptr<ForeignOutput> out(new ForeignOutput());
    out->target_ = path;
    out->type_ = type ? type : "";
    std::string templ = path + ".XXXXXX";
    out->fd_ = mkstemp(templ.data());
    if (out->fd_ < 0) {
        GetForeignHost().message("Error Messages", "File could not be created", foreign_file_name(shown_file_path(path)));
        return nullptr;
    }
    out->temp_ = templ;
    // A replaced file keeps its permissions; a new one gets the usual mode.
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0)
        fchmod(out->fd_, st.st_mode & 07777);
    else {
        const mode_t mask = umask(0);
        umask(mask);
        fchmod(out->fd_, 0666 & ~mask);
    }
    out->buffer_.reserve(kOutputBuffer);
    return out;
}

ForeignOutput::~ForeignOutput() {
    if (fd_ >= 0) ::close(fd_);
    if (!committed_ && !temp_.empty()) ::unlink(temp_.c_str());
}

bool ForeignOutput::flush_buffer() {
    size_t done = 0;
    while (!failed_ && done < buffer_.size()) {
        const ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) failed_ = true;
        else done += static_cast<size_t>(n);
    }
    flushed_ += done;
    buffer_.clear();
    return !failed_;
}

bool ForeignOutput::write(const void* bytes, size_t count) {
    if (failed_) return false;
    const auto* p = static_cast<const uint8_t*>(bytes);
    while (count > 0) {
        const size_t n = std::min(count, kOutputBuffer - buffer_.size());
        buffer_.insert(buffer_.end(), p, p + n);
        p += n;
        count -= n;
        written_ += n;
        if (buffer_.size() == kOutputBuffer && !flush_buffer()) return false;
    }
    return true;
}

bool ForeignOutput::patch(uint64_t offset, const void* bytes, size_t count) {
    if (failed_ || offset + count > written_) return false;
    const auto* p = static_cast<const uint8_t*>(bytes);
    for (size_t i = 0; i < count; ++i) {
        const uint64_t at = offset + i;
        if (at >= flushed_) {
            buffer_[static_cast<size_t>(at - flushed_)] = p[i];
        } else if (::pwrite(fd_, p + i, 1, static_cast<off_t>(at)) != 1) {
            failed_ = true;
            return false;
        }
    }
    return true;
}

int16_t ForeignOutput::commit() {
    bool ok = flush_buffer() && ::fsync(fd_) == 0;
    ok = (::close(std::exchange(fd_, -1)) == 0) && ok;
    if (ok && !type_.empty()) {
        std::vector<unsigned char> v(type_.begin(), type_.end());
        v.insert(v.end(), {'D', 'I', 'Z', 'I'});
        host::SetXattr(temp_, TKVFile::kTypeCreatorAttribute, v);
    }
    if (ok) ok = ::rename(temp_.c_str(), target_.c_str()) == 0;
    if (!ok) {
        failed_ = true;
        foreign_alert(kAlertDiskFull);
        return 1;
    }
    committed_ = true;
    return 0;
}

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "formats/native_file_types.h"
#include "formats/native_document.h"
#include "formats/native_save_targets.h"
#include "host/file_ref.h"
#include "native_test_support.h"
#include "platform/kv_file.h"

namespace {


// Temporary files of saves left in a folder.
size_t TemporaryFilesIn(const std::string& folder) {
    size_t n = 0;
    for (auto& e : std::filesystem::directory_iterator(folder))
        n += e.path().filename().string().find(".tsry-") != std::string::npos;
    return n;
}

}  // namespace

class NativeSave : public NativeFileTest {
protected:
    canvas* Document(const std::string& path, int rows, int columns) {
        canvas* doc = Keep(make_picture(static_cast<int16_t>(rows), static_cast<int16_t>(columns), path, 0, false, false));
        EXPECT_NE(doc, nullptr);
        FillGradient(doc, 9, 0);
        return doc;
    }
};

TEST_F(NativeSave, SaveReplacesTheFileThroughATemporaryOne) {
    const std::string target = folder + "/saved.rif";
    {
        std::ofstream old(target, std::ios::binary);
        old << "the user's old file";
    }
    std::filesystem::permissions(target, std::filesystem::perms(0640));
    canvas* doc = Document(target, 40, 50);
    ASSERT_EQ(write_RIFF(nullptr, doc, true, false), 0);
    EXPECT_EQ(TemporaryFilesIn(folder), 0u) << "no temporary file is left behind";
    EXPECT_EQ(std::filesystem::status(target).permissions() & std::filesystem::perms::all, std::filesystem::perms(0640));
    unsigned int type = 0;
    EXPECT_TRUE(get_cfs_type(TKVStringUTF8(target), &type, false));
    EXPECT_EQ(type, kNativeFileType);
    int16_t rows = 0, columns = 0;
    EXPECT_TRUE(read_RIFF_size(target.c_str(), &rows, &columns));
    EXPECT_EQ(rows, 40);
    EXPECT_EQ(columns, 50);
    // And it opens by its type.
    canvas* back = nullptr;
    int16_t code = 0;
    ASSERT_TRUE(open_and_read_buffer(TKVStringUTF8(target), false, true, &back, &code, false, false, false, false,
                                     false, false));
    Keep(back);
    EXPECT_EQ(code, kSaveTypeNative);
    EXPECT_EQ(Pixels(back), Pixels(doc));
    EXPECT_EQ(back->file_name, "saved.rif");
}

TEST_F(NativeSave, AWriteFailingHalfwayLeavesTheOldFileAsItWas) {
    const std::string target = folder + "/big.rif";
    std::string old(3000, 'x');
    {
        std::ofstream out(target, std::ios::binary);
        out << old;
    }
    canvas* doc = Document(target, 300, 400);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        alarm(60);
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{8192, 8192};
        setrlimit(RLIMIT_FSIZE, &limit);
        _exit(write_RIFF(nullptr, doc, true, false));
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1) << "the save reports its failure";
    EXPECT_EQ(ReadAll(target), old);
    EXPECT_EQ(TemporaryFilesIn(folder), 0u);
}

TEST_F(NativeSave, TargetsThatCannotBeWrittenAreRefused) {
    canvas* doc = Document(folder + "/missing-folder/doc.rif", 10, 10);
    EXPECT_EQ(write_RIFF(nullptr, doc, true, false), 1);
    std::filesystem::create_directory(folder + "/adir.rif");
    canvas* onFolder = Document(folder + "/adir.rif", 10, 10);
    EXPECT_EQ(write_RIFF(nullptr, onFolder, true, false), 1);
    EXPECT_TRUE(std::filesystem::is_directory(folder + "/adir.rif"));
}

TEST_F(NativeSave, EmbeddedPreviewPassesDjpeg) {
    if (system("command -v djpeg >/dev/null 2>&1") != 0) GTEST_SKIP() << "djpeg is not installed";
    NativeFileHost host = GetNativeFileHost();
    host.document_preview = [](canvas* doc, int side, int* w, int* h, std::vector<uint32_t>& pixels) {
        *w = std::min<int>(side, doc->width);
        *h = std::min<int>(side, doc->height);
        pixels.assign(size_t(*w) * size_t(*h), 0);
        for (int y = 0; y < *h; ++y)
            for (int x = 0; x < *w; ++x) pixels[size_t(y) * size_t(*w) + size_t(x)] = Gradient(x, y, 1);
        return true;
    };
    SetNativeFileHost(host);
    canvas* doc = Document(folder + "/p.rif", 120, 160);
    CMemoryDataStream file;
    ASSERT_EQ(write_RIFF(&file, doc, true, true), 0);
    RIFF_IO_Block* b = ri_open(&file, 256, 0);
    ASSERT_NE(b, nullptr);
    unsigned char name[256] = {};
    Handle jpeg = ri_GetResource(b, RiffType("TJPG"), 0, name);
    ri_close(b);
    ASSERT_NE(jpeg, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(name) + 1, name[0]), "Composite");
    const std::string path = folder + "/preview.jpg";
    {
        std::ofstream out(path, std::ios::binary);
        out.write(*jpeg, GetHandleSize(jpeg));
    }
    DisposeHandle(jpeg);
    const std::string command = "djpeg -outfile " + folder + "/preview.ppm " + path;
    EXPECT_EQ(system(command.c_str()), 0);
    EXPECT_GT(std::filesystem::file_size(folder + "/preview.ppm"), 120u * 160u * 3u);
    std::vector<unsigned char> buffer = {1, 2};
    short w = 0, h = 0;
    EXPECT_TRUE(createJPEGPreview(doc, buffer, &w, &h));
    EXPECT_EQ(w, 160);
    EXPECT_EQ(h, 120);
    EXPECT_EQ(buffer[0], 1) << "the preview is appended to the caller's buffer";
    SetNativeFileHost(NativeFileHost{});
    buffer.clear();
    EXPECT_FALSE(createJPEGPreview(doc, buffer, &w, &h));
    EXPECT_TRUE(buffer.empty());
}

TEST(NativeFileTypes, CodesTypesAndExtensions) {
    EXPECT_EQ(TsryFileType::type2sot(0x4A504547), 9);  // 'JPEG'
    EXPECT_EQ(TsryFileType::type2sot(0x50494354), -1);  // 'PICT'
    EXPECT_EQ(TsryFileType::type2sot(0x46534653), 30);  // 'FSFS'
    EXPECT_EQ(TsryFileType::sot2type(30), kUnknownFileType);
    EXPECT_EQ(TsryFileType::sot2type(1), kNativeFileType);
    EXPECT_EQ(std::string(TsryFileType::sot2ext(0).GetUTF8()), "");
    EXPECT_EQ(std::string(TsryFileType::sot2ext(30).GetUTF8()), ".frm");
    TsryFileType fresh;
    EXPECT_EQ(fresh.GetFileType(), 1);
    EXPECT_EQ(std::string(fresh.GetExtension().GetUTF8()), ".rif");

    static uint32_t proxyType = 0;
    FileTypeWindowHost host;
    host.setWindowProxyCreatorAndType = [](DocWindow*, uint32_t creator, uint32_t type) {
        EXPECT_EQ(creator, kNativeCreator);
        proxyType = type;
    };
    host.default_file_format = [] { return std::string("x.tif"); };
    SetFileTypeWindowHost(host);
    TsryFileType tiff;
    EXPECT_EQ(tiff.GetFileType(), 2);
    tiff.SetFileType(10);
    EXPECT_EQ(proxyType, 0u) << "no window yet";
    tiff.SetWindow(reinterpret_cast<DocWindow*>(&proxyType));
    EXPECT_EQ(proxyType, 0x45505346u);  // 'EPSF'
    tiff.SetFileType(30);
    EXPECT_EQ(proxyType, kUnknownFileType);
    EXPECT_EQ(std::string(tiff.GetExtension().GetUTF8()), ".frm");
    SetFileTypeWindowHost(FileTypeWindowHost{});

    GetFilePrivateData data;
    for (unsigned t = 0; t < 20; ++t) data.AddType(t);
    EXPECT_EQ(data.count, 15);
    data.closed = true;
    data.count = 0;
    data.AddType(5);
    EXPECT_EQ(data.count, 0);
}

TEST_F(NativeSave, OpeningByTypeChecksTheTypeAndTheReaders) {
    unsigned int type = 7;
    EXPECT_FALSE(get_cfs_type(TKVStringUTF8(folder + "/none.rif"), &type, false));
    EXPECT_EQ(type, 7u);
    const std::string text = folder + "/notes.xyz";
    { std::ofstream(text) << "x"; }
    canvas* doc = reinterpret_cast<canvas*>(1);
    alerts.clear();
    EXPECT_FALSE(open_and_read_buffer(TKVStringUTF8(text), false, true, &doc, nullptr, false, false, false, false, false, false));
    EXPECT_EQ(doc, nullptr);
    EXPECT_EQ(alerts, std::vector<short>{kAlertUnknownFileType});
    EXPECT_FALSE(open_and_read_buffer(TKVStringUTF8(""), false, true, &doc, nullptr, false, false, false, false, false, false));
    // A foreign type reaches the reader the image-formats module installs.
    const std::string png = folder + "/a.png";
    { std::ofstream(png) << "png bytes"; }
    static std::string seen;
    SetForeignReader(3, [](IDataStream*, const std::string& path, const ForeignReaderArgs&) -> canvas* {
        seen = path;
        return nullptr;
    });
    int16_t code = 0;
    EXPECT_FALSE(open_and_read_buffer(TKVStringUTF8(png), false, true, &doc, &code, false, false, false, false, false, false));
    EXPECT_EQ(seen, png);
    EXPECT_EQ(code, 3);
    SetForeignReader(3, nullptr);
}

// After a failed write only the save's temporary file goes; the document's file stays whole.
TEST_F(NativeSave, DeletingAfterAFailedWriteRemovesOnlyTheTemporary) {
    const std::string target = folder + "/kept.rif";
    {
        std::ofstream old(target, std::ios::binary);
        old << "the user's file";
    }
    canvas* doc = Document(target, 10, 10);
    NativeSaveFile* file = hsave_open(doc, 1000, kNativeFileType, kNativeCreator);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(TemporaryFilesIn(folder), 1u);
    delete_canvas_file(*doc);
    EXPECT_EQ(TemporaryFilesIn(folder), 0u);
    EXPECT_EQ(ReadAll(target), "the user's file");
    EXPECT_FALSE(file->commit());  // an abandoned save cannot replace the file any more
    file->release();
    delete_canvas_file(*doc);  // nothing open: nothing happens
    EXPECT_EQ(ReadAll(target), "the user's file");

    // The document's references.
    FSRef ref;
    EXPECT_EQ(getCanvasFSRef(nullptr, &ref), -50);
    EXPECT_EQ(getCanvasFSRef(doc, nullptr), -50);
    ASSERT_EQ(getCanvasFSRef(doc, &ref), 0);
    EXPECT_EQ(ref.path, target);
    ASSERT_EQ(getCanvasParentFSRef(doc, &ref), 0);
    std::string parent;
    ASSERT_EQ(setParentFromFSRef(parent, &ref), 0);
    EXPECT_EQ(parent, std::filesystem::path(target).parent_path().string() + "/");  // the folder path ends in "/"
    canvas* unsaved = Document(folder + "/never-saved.rif", 5, 5);
    EXPECT_EQ(getCanvasFSRef(unsaved, &ref), -43);
    delete_canvas_file(*unsaved);
}

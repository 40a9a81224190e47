#include "platform/kv_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "host/file_ref.h"
#include "host/xattr.h"
#include "platform/app_paths.h"
#include "platform/file_type.h"
#include "platform/folder_iter.h"
#include "platform/kv_unknown.h"
#include "platform/volume.h"
#include "platform_test_support.h"

namespace {

using platform_test::Utf8;

namespace fs = std::filesystem;
using Vimbo::Tessary::Utility::FileIterator;


class FileTest : public testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() /
               ("kvfile_" + std::to_string(::getpid()) + "_" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root);
    }
    void TearDown() override {
        std::error_code ec;
        fs::permissions(root / "ro", fs::perms::owner_all, ec);
        fs::remove_all(root, ec);
    }

    TKVCountedPtr<TKVFile> Make(std::string const& path, bool folder = false) {
        TKVCountedPtr<TKVFile> f;
        TKVFile::Create(f.Out(), 0, 0);
        f->SetWithPathName(TKVStringUTF8(path), folder);
        return f;
    }
    void WriteFile(fs::path const& p, std::string const& bytes) {
        std::ofstream(p, std::ios::binary) << bytes;
    }
    std::string ReadAll(fs::path const& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    fs::path root;
};

struct Counted : TKVCountedObject {
    static int alive;
    Counted() { ++alive; }
    ~Counted() override { --alive; }
};
int Counted::alive = 0;

TEST(KVUnknownTest, CountsAndReleases) {
    auto* c = new Counted;
    EXPECT_EQ(c->AddRef(), 2);
    EXPECT_EQ(c->Release(), 1);
    EXPECT_EQ(Counted::alive, 1);
    EXPECT_EQ(CallRelease(c), 0);
    EXPECT_EQ(Counted::alive, 0);

    TKVCountedObject* o = nullptr;
    TKVCountedObject::Create(nullptr);
    TKVCountedObject::Create(&o);
    ASSERT_NE(o, nullptr);
    void* untouched = &o;
    EXPECT_EQ(o->QueryInterface(KVGUID{}, &untouched), static_cast<KVErr>(0x80014002u));
    EXPECT_EQ(untouched, static_cast<void*>(&o));
    o->AddRef();
    TKVCountedObject* before = o;
    TKVCountedObject::Create(&o);  // releases the old one first
    EXPECT_NE(o, nullptr);
    EXPECT_EQ(before->Release(), 0);
    o->Release();
    { TKVCountedPtr<TKVFile> empty; }
}

TEST_F(FileTest, NamingAndPathPieces) {
    auto f = Make("/a/b", true);
    TKVStringUTF8 s;
    EXPECT_EQ(Utf8((f->GetFileFullPathName(s), s)), "/a/b/");
    f->GetFileName(s);
    EXPECT_EQ(Utf8(s), "b");
    f->GetPathName(s);
    EXPECT_EQ(Utf8(s), "/a/b/");

    f->SetWithPathName(TKVStringUTF8("/x/y/old.txt"), false);
    f->SetWithFullPathName(TKVStringUTF8("new.rif"), false);
    EXPECT_EQ(Utf8((f->GetFileFullPathName(s), s)), "/x/y/new.rif");
    f->SetWithPathName(TKVStringUTF8("/p/name.rif"), false);
    f->SetExtension(TKVStringUTF8("tif"));
    EXPECT_EQ(Utf8((f->GetFileFullPathName(s), s)), "/p/name.tif");
    f->SetWithPathName(TKVStringUTF8("/p.d/name"), false);
    f->GetExtension(s);
    EXPECT_EQ(Utf8(s), "");
    f->SetExtension(TKVStringUTF8("tif"));
    EXPECT_EQ(Utf8((f->GetFileFullPathName(s), s)), "/p.d/name.tif");
    f->SetWithPathName(TKVStringUTF8("/p/a.b.c"), false);
    f->GetExtension(s);
    EXPECT_EQ(Utf8(s), "c");
    f->SetWithPathName(TKVStringUTF8("/p/old.rif"), false);
    f->SetBaseName(TKVStringUTF8("pic"));
    EXPECT_EQ(Utf8((f->GetFileFullPathName(s), s)), "/p/pic.rif");
    f->GetBaseName(s);
    EXPECT_EQ(Utf8(s), "pic");

    f->SetWithPathName(TKVStringUTF8("/lib/a/b.txt"), false);
    f->GetRelativeFileName(s, TKVStringUTF8("/Lib/"));
    EXPECT_EQ(Utf8(s), "/a/b.txt");
    TKVStringUTF8 rel("/a/b.txt");
    f->SetWithRelativeFileName(rel, TKVStringUTF8("/Lib/"), false);
    EXPECT_EQ(Utf8((f->GetFileFullPathName(s), s)), "/Lib/a/b.txt");

    TKVStringUTF8 clean("a\\b:c");
    TKVFile::CleanPathName(clean);
    EXPECT_EQ(Utf8(clean), "a/b/c");
    TKVStringUTF8 app("/Applications/App.app");
    TKVFile::JustPathFromPathName(app);
    EXPECT_EQ(Utf8(app), "/Applications/");
    TKVStringUTF8 vol;
    EXPECT_EQ(VolumeNameFromFullPathname(TKVStringUTF8("Disk/a"), vol), 0);
    EXPECT_EQ(Utf8(vol), "Disk");
    EXPECT_EQ(VolumeNameFromFullPathname(TKVStringUTF8("Disk"), vol), -35);
    EXPECT_EQ(Utf8(TKVFile::GetSeparator()), "/");
    EXPECT_TRUE(f->IsSameAs(*Make("/Lib/a/b.txt")));
    EXPECT_FALSE(f->IsSameAs(*Make("/lib/a/b.txt")));
}

TEST_F(FileTest, HostileRelativeNamesCannotLeaveTheRoot) {
    auto f = Make((root / "keep.txt").string());
    const std::string hostile[] = {"/../etc/passwd", "/a/../../x", "..", "../x", "/a/..", std::string("/a\0b", 4),
                                   "/a\\..\\..\\x", "/a:..:x"};
    for (auto const& h : hostile) {
        SCOPED_TRACE(h);
        TKVStringUTF8 rel = TKVStringUTF8::FromUnits(std::u16string(h.begin(), h.end()));
        EXPECT_NE(f->SetWithRelativeFileName(rel, TKVStringUTF8(root.string() + "/"), false), 0);
        TKVStringUTF8 s;
        f->GetFileFullPathName(s);
        EXPECT_EQ(Utf8(s), (root / "keep.txt").string());
    }
    // Names that start at the root land inside it, whether or not the root ends in "/".
    const struct { char const* relative; std::string root, named; } inside[] = {
        {"/etc/passwd", root.string() + "/", root.string() + "/etc/passwd"},
        {"/etc/passwd", root.string(), root.string() + "/etc/passwd"},
        {"\\a\\b.txt", root.string() + "/", root.string() + "/a/b.txt"},
        {"/a..b/c", root.string() + "/", root.string() + "/a..b/c"},  // dots inside a name are no parent step
    };
    for (auto const& c : inside) {
        SCOPED_TRACE(std::string(c.relative) + " in " + c.root);
        TKVStringUTF8 rel(c.relative);
        EXPECT_EQ(f->SetWithRelativeFileName(rel, TKVStringUTF8(c.root), false), 0);
        TKVStringUTF8 s;
        f->GetFileFullPathName(s);
        EXPECT_EQ(Utf8(s), c.named);
    }
    f->SetWithPathName(TKVStringUTF8((root / "keep.txt").string()), false);

    // Folder names made compliant cannot name another place either.
    const std::string names[] = {"..", "/etc", "../../x", std::string("a\0b", 3), "...", " / ", "\\\\server\\x"};
    for (auto const& n : names) {
        SCOPED_TRACE(n);
        TKVStringUTF8 name = TKVStringUTF8::FromUnits(std::u16string(n.begin(), n.end()));
        name.MakeFolderNameCompliant();
        std::string made = Utf8(name);
        EXPECT_TRUE(name.IsFolderNameCompliant());
        EXPECT_EQ(made.find('/'), std::string::npos);
        EXPECT_EQ(name.Units().find(u'\0'), std::u16string::npos);
        EXPECT_NE(made, "..");
        EXPECT_NE(made, ".");
    }
    // Rename stays in the object's folder.
    WriteFile(root / "r.txt", "r");
    auto r = Make((root / "r.txt").string());
    for (char const* bad : {"../r2.txt", "/tmp/r2.txt", "..", "sub/r2.txt"})
        EXPECT_NE(r->Rename(TKVStringUTF8(bad)), 0) << bad;
    EXPECT_TRUE(fs::exists(root / "r.txt"));
    // Nor does it replace an item that already has the new name.
    WriteFile(root / "other.txt", "other");
    EXPECT_EQ(r->Rename(TKVStringUTF8("other.txt")), kKVErrGeneric);
    EXPECT_EQ(ReadAll(root / "r.txt"), "r");
    EXPECT_EQ(ReadAll(root / "other.txt"), "other");
    TKVStringUTF8 still;
    r->GetFileFullPathName(still);
    EXPECT_EQ(Utf8(still), (root / "r.txt").string());
}

TEST_F(FileTest, ReadWriteSeekAndSize) {
    auto f = Make((root / "data.bin").string());
    EXPECT_EQ(f->Read(nullptr, 1, nullptr), kKVErrBadReference);
    EXPECT_EQ(f->Seek(0, IKVFile::kSeekFromStart), kKVErrBadReference);
    ASSERT_EQ(f->CreateOnDisk(), 0);
    EXPECT_EQ(f->CreateOnDisk(), kKVErrGeneric);  // already there
    ASSERT_EQ(f->Open(), 0);
    unsigned long done = 0;
    ASSERT_EQ(f->Write("0123456789", 10, &done), 0);
    EXPECT_EQ(done, 10u);
    unsigned long size = 0, pos = 0;
    f->GetSize(size);
    EXPECT_EQ(size, 10u);
    f->Seek(0, IKVFile::kSeekFromStart);
    char buf[100];
    EXPECT_EQ(f->Read(buf, 100, &done), kKVErrEOF);
    EXPECT_EQ(done, 10u);
    f->Seek(2, IKVFile::kSeekFromStart);
    EXPECT_EQ(f->Seek(5, static_cast<IKVFile::EFileSeekType>(7)), 0);
    f->GetPosition(pos);
    EXPECT_EQ(pos, 2u);
    EXPECT_EQ(f->Seek(1000, IKVFile::kSeekFromStart), 0);
    f->GetSize(size);
    f->GetPosition(pos);
    EXPECT_EQ(size, 1000u);
    EXPECT_EQ(pos, 1000u);
    EXPECT_EQ(f->Seek(-5000, IKVFile::kSeekFromEnd), kKVErrBadReference);
    f->SetPermissions(IKVFile::kReadPermission);
    EXPECT_EQ(f->Open(), 0);  // already open: mode unchanged
    EXPECT_EQ(f->Write("x", 1, &done), 0);
    EXPECT_EQ(f->Close(), 0);
    EXPECT_EQ(f->Close(), 0);
    ASSERT_EQ(f->Open(), 0);
    EXPECT_NE(f->Write("x", 1, &done), 0);  // opened read only now
    f->Close();

    unsigned type = 0;
    EXPECT_EQ(Make((root / "missing").string())->GetPlatformFileType(type), 0);
    EXPECT_EQ(type, 0x3F3F3F3Fu);
    EXPECT_EQ(f->GetKVFileType(type), kKVErrBadReference);  // no type list
    EXPECT_EQ(f->SetKVFileType(type), kKVErrBadReference);
    unsigned long long freeBytes = 0;
    EXPECT_EQ(f->GetFileFreeSpace(freeBytes), 0);
    EXPECT_GT(freeBytes, 0u);
}

TEST_F(FileTest, TypeAndCreatorFollowTheExtensionAndTheAttribute) {
    TKVFileTypeTable::SetExtensionLookup([](TKVStringUTF8 const& name, unsigned& type) {
        if (Utf8(name.GetExtension()) != "png") return false;
        type = 0x504E4766;  // 'PNGf'
        return true;
    });
    WriteFile(root / "pic.png", "x");
    auto f = Make((root / "pic.png").string());
    unsigned type = 0;
    EXPECT_EQ(f->GetPlatformFileType(type), 0);
    EXPECT_EQ(type, 0x504E4766u);
    EXPECT_EQ(f->SetPlatformFileType(0x54455854u), 0);  // 'TEXT'
    APIFileInfo info;
    ASSERT_EQ(f->GetFileInfo(info), 0);
    std::vector<unsigned char> probe;
    if (host::GetXattr((root / "pic.png").string(), TKVFile::kTypeCreatorAttribute, probe)) {
        EXPECT_EQ(info.fFileType, 0x54455854u);
    } else {
        EXPECT_EQ(info.fFileType, 0x504E4766u);  // no attribute support: the extension decides
    }
    EXPECT_EQ(info.fDataForkSize, 1u);
    EXPECT_FALSE(info.fIsDirectory);
    TKVFileTypeTable::SetExtensionLookup(nullptr);
    WriteFile(root / "photo.JPEG", "j");
    EXPECT_EQ(Make((root / "photo.JPEG").string())->GetPlatformFileType(type), 0);
    EXPECT_EQ(type, 0x4A504547u);  // 'JPEG' from the program's extension table

    // The registry of the program's own types.
    EXPECT_FALSE(TKVFileType::IsFileFamily(3));
    TKVFileType::RegisterFileFamily(3, TKVStringUTF8("images"));
    EXPECT_TRUE(TKVFileType::IsFileFamily(3));
    TKVFileType t;
    for (unsigned i = 0; i < 10; ++i) t.AddPlatformType(100 + i);
    t.AddPlatformType(100);
    EXPECT_EQ(t.GetPlatformTypeCount(), 10u);
    unsigned space = t.GetPlatformTypeSpace();
    for (unsigned i = 10; i < space; ++i) t.AddPlatformType(100 + i);
    unsigned full = t.GetPlatformTypeCount();
    t.AddPlatformType(999);
    EXPECT_EQ(t.GetPlatformTypeSpace(), full + full / 5 + 1);
    EXPECT_EQ(t.GetPlatformTypeByIndex(60000), 0u);
    TKVFileType::ShutDown();
    EXPECT_FALSE(TKVFileType::IsFileFamily(3));
}

TEST_F(FileTest, CreateRemoveRename) {
    std::string a = (root / "a").string();
    fs::create_directories(a);
    auto deep = Make(a + "/b/c/", true);
    ASSERT_EQ(deep->CreateOnDisk(), 0);
    EXPECT_TRUE(fs::is_directory(root / "a/b/c"));
    auto orphan = Make((root / "nowhere/x.txt").string());
    EXPECT_EQ(orphan->CreateOnDisk(), kKVErrNotFound);
    EXPECT_FALSE(fs::exists(root / "nowhere"));
    auto longName = Make((root / std::string(255, 'n')).string());
    EXPECT_EQ(longName->CreateOnDisk(), kKVErrGeneric);

    WriteFile(root / "a/b/f.txt", "f");
    auto folder = Make(a + "/b", true);
    EXPECT_EQ(folder->Remove(false), kKVErrBusy);
    auto old = Make(a + "/b/c", true);
    ASSERT_EQ(old->Rename(TKVStringUTF8("new")), 0);
    TKVStringUTF8 s;
    old->GetFileFullPathName(s);
    EXPECT_EQ(Utf8(s), a + "/b/new/");
    auto file = Make(a + "/b/f.txt");
    ASSERT_EQ(file->Rename(TKVStringUTF8("g.txt")), 0);
    file->GetFileFullPathName(s);
    EXPECT_EQ(Utf8(s), a + "/b/g.txt");
    // A tree named through "." or ".." is not deleted: that would take the folder above.
    for (char const* tail : {"/b/..", "/b/.", "/b/../"}) {
        EXPECT_NE(Make(a + tail, true)->Remove(true), 0) << tail;
        EXPECT_TRUE(fs::exists(root / "a/b/g.txt")) << tail;
    }
    EXPECT_EQ(folder->Remove(true), 0);
    EXPECT_FALSE(fs::exists(root / "a/b"));
    EXPECT_EQ(Make(a)->Remove(false), 0);
}

TEST_F(FileTest, CopyAndMove) {
    std::string big(40000, '\0');
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
    WriteFile(root / "src.bin", big);
    auto src = Make((root / "src.bin").string());
    auto dst = Make((root / "dst.bin").string());
    ASSERT_EQ(src->CopyTo(*dst, false), 0);
    EXPECT_EQ(ReadAll(root / "dst.bin"), big);
    EXPECT_FALSE(src->IsOpen());
    EXPECT_FALSE(dst->IsOpen());

    // An existing destination is replaced whole, never left with stale trailing bytes.
    WriteFile(root / "small.bin", "0123456789");
    WriteFile(root / "old.bin", std::string(100, 'z'));
    ASSERT_EQ(Make((root / "small.bin").string())->CopyTo(*Make((root / "old.bin").string()), false), 0);
    EXPECT_EQ(ReadAll(root / "old.bin"), "0123456789");

    // A file onto a folder object.
    fs::create_directories(root / "dir");
    EXPECT_EQ(src->CopyRecursive(*Make((root / "dir").string(), true)), kKVErrCopyMismatch);
    EXPECT_EQ(Make((root / "none").string())->CopyRecursive(*dst), kKVErrCopyMismatch);

    // A folder tree, dot files included.
    fs::create_directories(root / "tree/sub");
    WriteFile(root / "tree/.hidden", "h");
    WriteFile(root / "tree/sub/leaf", "leaf");
    ASSERT_EQ(Make((root / "tree").string(), true)->CopyRecursive(*Make((root / "copy").string(), true)), 0);
    EXPECT_EQ(ReadAll(root / "copy/.hidden"), "h");
    EXPECT_EQ(ReadAll(root / "copy/sub/leaf"), "leaf");

    auto mover = Make((root / "small.bin").string());
    ASSERT_EQ(mover->MoveTo(*Make((root / "moved.bin").string())), 0);
    EXPECT_FALSE(fs::exists(root / "small.bin"));
    EXPECT_EQ(ReadAll(root / "moved.bin"), "0123456789");

    // A move onto its own name, however spelt, keeps the file.
    auto self = Make((root / "moved.bin").string());
    EXPECT_EQ(self->MoveTo(*self), 0);
    EXPECT_EQ(self->MoveTo(*Make((root / "dir/../moved.bin").string())), 0);
    EXPECT_EQ(ReadAll(root / "moved.bin"), "0123456789");
    // A second link to the file is another entry: the move replaces it and removes the source.
    fs::create_hard_link(root / "moved.bin", root / "link.bin");
    EXPECT_EQ(self->MoveTo(*Make((root / "link.bin").string())), 0);
    EXPECT_FALSE(fs::exists(root / "moved.bin"));
    EXPECT_EQ(ReadAll(root / "link.bin"), "0123456789");
}

TEST_F(FileTest, FolderCopyKeepsLinksAsLinks) {
    fs::create_directories(root / "tree/sub");
    fs::create_directories(root / "outside");
    WriteFile(root / "outside/secret", "s");
    WriteFile(root / "tree/sub/leaf", "leaf");
    fs::create_directory_symlink("..", root / "tree/sub/up");           // a loop back to the tree
    fs::create_directory_symlink(root / "outside", root / "tree/out");  // a way out of it
    ASSERT_EQ(Make((root / "tree").string(), true)->CopyRecursive(*Make((root / "copy").string(), true)), 0);
    EXPECT_EQ(ReadAll(root / "copy/sub/leaf"), "leaf");
    ASSERT_TRUE(fs::is_symlink(root / "copy/sub/up"));
    EXPECT_EQ(fs::read_symlink(root / "copy/sub/up"), "..");
    ASSERT_TRUE(fs::is_symlink(root / "copy/out"));
    EXPECT_EQ(fs::read_symlink(root / "copy/out"), root / "outside");
    // Copying onto the earlier copy keeps the same links.
    EXPECT_EQ(Make((root / "tree").string(), true)->CopyRecursive(*Make((root / "copy").string(), true)), 0);
}

TEST_F(FileTest, FileTypesOfTheProgramsNumbering) {
    TKVFileTypeTable::SetExtensionLookup(nullptr);
    WriteFile(root / "pic.png", "x");
    auto f = Make((root / "pic.png").string());
    TKVFileType::fgAllFileTypeList = new TKVFileTypeList;
    TKVFileTypeList& list = *TKVFileType::fgAllFileTypeList;
    list.SetElemCount(3);
    list[0].SetID(5);
    list[0].AddPlatformType(0x504E4766u);  // 'PNGf'
    list[1].SetID(6);
    list[1].AddPlatformType(0x54494646u);  // 'TIFF'
    list[2].SetID(7);                      // a type without platform types
    unsigned id = 0;
    EXPECT_EQ(f->GetKVFileType(id), 0);
    EXPECT_EQ(id, 5u);
    unsigned seven = 7, nine = 9, six = 6;
    EXPECT_EQ(f->SetKVFileType(seven), 0);  // empty: nothing to set
    EXPECT_EQ(f->SetKVFileType(nine), kKVErrBadReference);
    unsigned type = 0;
    f->GetPlatformFileType(type);
    EXPECT_EQ(type, 0x504E4766u);
    EXPECT_EQ(f->SetKVFileType(six), 0);
    std::vector<unsigned char> probe;
    bool attributes = host::GetXattr((root / "pic.png").string(), TKVFile::kTypeCreatorAttribute, probe);
    f->GetPlatformFileType(type);
    EXPECT_EQ(type, attributes ? 0x54494646u : 0x504E4766u);
    TKVFileType::ShutDown();
}

TEST_F(FileTest, FailedCopyLeavesSourceAndDestinationUntouched) {
    std::string payload(200000, 'p');
    WriteFile(root / "src.bin", payload);
    WriteFile(root / "dst.bin", "original");
    auto src = Make((root / "src.bin").string());
    auto dst = Make((root / "dst.bin").string());

    // Writing past a file-size limit fails even for root, which permission bits do not stop.
    struct rlimit old;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit lim = old;
    lim.rlim_cur = 65536;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &lim), 0);
    KVErr err = src->CopyTo(*dst, false);
    KVErr moveErr = src->MoveTo(*dst);
    ::setrlimit(RLIMIT_FSIZE, &old);
    ::signal(SIGXFSZ, oldHandler);

    EXPECT_NE(err, 0);
    EXPECT_NE(moveErr, 0);
    EXPECT_EQ(ReadAll(root / "dst.bin"), "original");
    EXPECT_EQ(ReadAll(root / "src.bin"), payload);
    std::set<std::string> names;
    for (auto const& e : fs::directory_iterator(root)) names.insert(e.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"src.bin", "dst.bin"}));  // no temporary left behind
}

TEST_F(FileTest, CopyIntoReadOnlyFolderFailsCleanly) {
    WriteFile(root / "src.bin", "new");
    auto src = Make((root / "src.bin").string());
    fs::create_directories(root / "ro");
    WriteFile(root / "ro/dst.bin", "kept");
    fs::permissions(root / "ro", fs::perms::owner_read | fs::perms::owner_exec);
    if (::access((root / "ro").c_str(), W_OK) == 0) {
        GTEST_SKIP() << "running with privileges that ignore folder permissions; covered by the size limit above";
    }
    EXPECT_NE(src->CopyTo(*Make((root / "ro/dst.bin").string()), false), 0);
    EXPECT_EQ(ReadAll(root / "ro/dst.bin"), "kept");
}

TEST_F(FileTest, TrashFollowsTheFreedesktopLayout) {
    std::string dataHome = (root / "data").string();
    char const* oldData = std::getenv("XDG_DATA_HOME");
    std::string saved = oldData ? oldData : "";
    ::setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
    WriteFile(root / "gone file.txt", "bye");
    WriteFile(root / "gone2.txt", "1");
    auto f = Make((root / "gone file.txt").string());
    ASSERT_EQ(f->Trash(), 0);
    WriteFile(root / "gone file.txt", "again");
    ASSERT_EQ(Make((root / "gone file.txt").string())->Trash(), 0);
    // An item in files/ that lost its info keeps its name; the newcomer takes the next one.
    WriteFile(root / "data/Trash/files/gone file 3.txt", "orphan");
    WriteFile(root / "gone file.txt", "third");
    ASSERT_EQ(Make((root / "gone file.txt").string())->Trash(), 0);
    if (oldData) ::setenv("XDG_DATA_HOME", saved.c_str(), 1); else ::unsetenv("XDG_DATA_HOME");

    EXPECT_FALSE(fs::exists(root / "gone file.txt"));
    EXPECT_EQ(ReadAll(root / "data/Trash/files/gone file.txt"), "bye");
    EXPECT_EQ(ReadAll(root / "data/Trash/files/gone file 2.txt"), "again");
    EXPECT_EQ(ReadAll(root / "data/Trash/files/gone file 3.txt"), "orphan");
    EXPECT_EQ(ReadAll(root / "data/Trash/files/gone file 4.txt"), "third");
    EXPECT_FALSE(fs::exists(root / "data/Trash/info/gone file 3.txt.trashinfo"));
    EXPECT_TRUE(fs::exists(root / "data/Trash/info/gone file 4.txt.trashinfo"));
    std::string info = ReadAll(root / "data/Trash/info/gone file.txt.trashinfo");
    EXPECT_EQ(info.rfind("[Trash Info]\nPath=", 0), 0u);
    EXPECT_NE(info.find("gone%20file.txt\nDeletionDate="), std::string::npos);
}

TEST_F(FileTest, WholeFilesReadUpToTheirLimitAndWriteByRename) {
    const std::string path = (root / "whole.bin").string();
    const unsigned char bytes[] = {1, 2, 3, 0, 5};
    ASSERT_TRUE(WriteWholeFile(TKVStringUTF8(path), bytes, sizeof bytes));
    std::vector<unsigned char> read;
    EXPECT_FALSE(ReadWholeFile(TKVStringUTF8(path), read, sizeof bytes - 1));  // one byte over
    ASSERT_TRUE(ReadWholeFile(TKVStringUTF8(path), read, sizeof bytes));
    EXPECT_EQ(read, std::vector<unsigned char>(bytes, bytes + sizeof bytes));
    EXPECT_FALSE(ReadWholeFile(TKVStringUTF8(root.string()), read, 1 << 20));  // a folder
    // A replaced file keeps its permissions; nothing but the target is left in the folder.
    ::chmod(path.c_str(), 0640);
    ASSERT_TRUE(WriteWholeFile(TKVStringUTF8(path), bytes, 2));
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(ReadAll(root / "whole.bin"), std::string("\x01\x02", 2));
    EXPECT_EQ(std::distance(fs::directory_iterator(root), fs::directory_iterator()), 1);
    EXPECT_FALSE(WriteWholeFile(TKVStringUTF8((root / "missing" / "x").string()), bytes, 1));
}

TEST(FileModes, UmaskIsReadWithoutChangingIt) {
    const mode_t old = ::umask(027);
    EXPECT_EQ(CurrentUmask(), 027u);
    EXPECT_EQ(CurrentUmask(), 027u);  // still set after the first look
    ::umask(old);
    EXPECT_EQ(CurrentUmask(), static_cast<unsigned>(old));
}

TEST_F(FileTest, FolderIteration) {
    std::unique_ptr<FileIterator> empty(FileIterator::Create(TKVStringUTF8(root.string())));
    EXPECT_EQ(Utf8(empty->First()), "");
    EXPECT_FALSE(empty->More());
    std::unique_ptr<FileIterator> missing(FileIterator::Create(TKVStringUTF8((root / "none").string())));
    EXPECT_EQ(Utf8(missing->First()), "");
    EXPECT_FALSE(missing->More());
    std::unique_ptr<FileIterator> blank(FileIterator::Create(TKVStringUTF8()));
    blank->First();
    EXPECT_FALSE(blank->More());

    WriteFile(root / "a", "");
    WriteFile(root / "b", "");
    fs::create_directories(root / "s/deep");
    std::unique_ptr<FileIterator> it(FileIterator::Create(TKVStringUTF8(root.string())));
    std::vector<std::string> seen;
    for (TKVStringUTF8 p = it->First(); it->More(); p = it->Next()) seen.push_back(Utf8(p));
    EXPECT_EQ(seen, (std::vector<std::string>{(root / "a").string(), (root / "b").string(), (root / "s").string()}));
    EXPECT_EQ(Utf8(it->First()), (root / "a").string());  // restarts
    EXPECT_TRUE(it->More());
}

TEST(VolumeTest, MountTableAndFill) {
    const char* table =
        "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
        "30 22 0:40 / /mnt/my\\040disk ro,nosuid - vfat /dev/sdb1 ro\n"
        "31 22 0:41 / /net rw - nfs4 server:/x rw\n"
        "garbage line\n";
    auto mounts = KVReadMountTable(table);
    ASSERT_EQ(mounts.size(), 3u);
    EXPECT_EQ(mounts[1].mountPoint, "/mnt/my disk");
    EXPECT_TRUE(mounts[1].readOnly);
    EXPECT_FALSE(mounts[0].readOnly);
    EXPECT_TRUE(KVIsRemoteFileSystem(mounts[2].fsType));
    EXPECT_FALSE(KVIsRemoteFileSystem(mounts[0].fsType));

    std::unique_ptr<TKVVolume> v(TKVVolume::Create());
    ASSERT_EQ(KVFillVolume(*v, mounts[1], "/"), 0);
    EXPECT_TRUE(v->fSoftwareLocked);
    EXPECT_EQ(v->fUsedBytes, v->fTotalBytes - v->fFreeBytes);
    EXPECT_EQ(Utf8(v->fName), "/mnt/my disk");

    std::unique_ptr<TKVVolumeIterator> it(TKVVolumeIterator::Create());
    std::set<std::string> names;
    KVErr err = 0;
    for (err = it->First(*v); it->More(); err = it->Next(*v)) {
        EXPECT_TRUE(names.insert(Utf8(v->fName)).second);
        EXPECT_GT(v->fTotalBytes, 0u);
    }
    EXPECT_EQ(err, kKVErrIO);
    EXPECT_FALSE(names.empty());

    TKVCountedPtr<TKVFile> f;
    TKVFile::Create(f.Out(), 0, 0);
    f->SetWithPathName(TKVStringUTF8("/no/such/folder/file"), false);
    v->fName = TKVStringUTF8("kept");
    EXPECT_EQ(v->SetVolumeFromFile(f.get()), kKVErrNotFound);
    EXPECT_EQ(Utf8(v->fName), "kept");
}

TEST(AppPathsTest, XdgLocations) {
    char const* vars[] = {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "HOME"};
    std::vector<std::pair<std::string, bool>> saved;
    for (auto v : vars) saved.push_back({std::getenv(v) ? std::getenv(v) : "", std::getenv(v) != nullptr});
    ::setenv("HOME", "/home/u", 1);
    ::setenv("XDG_DATA_HOME", "relative/ignored", 1);
    ::unsetenv("XDG_CONFIG_HOME");
    ::setenv("XDG_CACHE_HOME", "/c", 1);
    using namespace Vimbo::Tessary::Utility;
    EXPECT_EQ(Utf8(AppPaths::UserDataFolder()), "/home/u/.local/share/Tessary/");
    EXPECT_EQ(Utf8(AppPaths::UserConfigFolder()), "/home/u/.config/Tessary/");
    EXPECT_EQ(Utf8(AppPaths::CacheFolder()), "/c/Tessary/");
    EXPECT_EQ(Utf8(AppPaths::HomeTrashFolder()), "/home/u/.local/share/Trash/");
    // Without a home or a cache home, caches go to a folder of the user's own in tmp.
    ::unsetenv("XDG_CACHE_HOME");
    ::unsetenv("HOME");
    EXPECT_EQ(Utf8(AppPaths::CacheFolder()),
              Utf8(AppPaths::TemporaryFolder()) + "Tessary-" + std::to_string(::getuid()) + "/");
    for (size_t i = 0; i < saved.size(); ++i) {
        if (saved[i].second) ::setenv(vars[i], saved[i].first.c_str(), 1); else ::unsetenv(vars[i]);
    }
    TKVStringUTF8 app;
    ASSERT_EQ(TKVFile::GetAppPath(app, false), 0);
    EXPECT_NE(Utf8(app).find("tessary_platform_tests"), std::string::npos);
}

}  // namespace

TEST_F(FileTest, FileReferencesFromFullPaths) {
    const fs::path file = root / "ref.txt";
    std::ofstream(file) << "x";
    FSRef ref;
    ASSERT_EQ(FSRefFromFullPathname(TKVStringUTF8(file.string().c_str()), ref), 0);
    EXPECT_EQ(ref.path, file.string());
    struct stat st;
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(ref.inode, static_cast<uint64_t>(st.st_ino));
    EXPECT_EQ(ref.device, static_cast<uint64_t>(st.st_dev));
    // Failures keep the reference as it was and give the mapped status.
    const std::string longName(300, 'a'), longPath = "/" + std::string(5000, 'b');
    const struct {
        std::string path;
        KVErr status;
    } cases[] = {{(root / "missing").string(), kKVErrNotFound},
                 {"", kKVErrNotFound},
                 {(root / longName).string(), kKVErrGeneric},
                 {longPath, kKVErrGeneric}};
    for (const auto& c : cases) {
        FSRef kept = ref;
        EXPECT_EQ(FSRefFromFullPathname(TKVStringUTF8(c.path.c_str()), kept), c.status) << c.path.size();
        EXPECT_EQ(kept.path, ref.path);
    }
}

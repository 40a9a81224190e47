// The system clipboard through Qt: text both ways, another program's change seen once, and the
// promised picture forms listed without being made.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "app/application.h"
#include "desktop/desktop_application.h"
#include "desktop/system_clipboard.h"
#include "edit/clipboard.h"
#include "edit/pasteboard.h"
#include "platform/kv_string.h"

TEST(SystemClipboard, TextBothWaysAndPromisesListedNotMade) {
    initializeNSApplication(false);
    IPasteboard* board = InstallSystemClipboard();
    ASSERT_EQ(GetPasteboard(), board);
    board->synchronize();

    write_text_scrap(TKVStringUTF8("gr\xC3\xBCn"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8("gr\xC3\xBCn"));
    EXPECT_EQ(board->synchronize(), 0);  // our own change

    // Another program copies text: seen as a change once, and read back.
    QGuiApplication::clipboard()->setText(QStringLiteral("from elsewhere"));
    EXPECT_EQ(board->synchronize() & kPasteboardModified, kPasteboardModified);
    EXPECT_EQ(board->synchronize(), 0);
    TKVStringUTF8 text;
    ASSERT_TRUE(read_text_scrap(text));
    EXPECT_STREQ(text.GetUTF8(), "from elsewhere");

    // A promise lists both forms; asking for one with nothing in the private clipboard makes
    // nothing and ends the promise.
    get_scrap_holder()->clear();
    private_scrap_write = true;
    board->promise({kUTTypePDF, kUTTypeTIFF});
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->hasFormat(QString::fromLatin1(kUTTypeTIFF)));
    EXPECT_TRUE(data->hasFormat(QString::fromLatin1(kUTTypePDF)));
    EXPECT_TRUE(data->data(QString::fromLatin1(kUTTypeTIFF)).isEmpty());
    EXPECT_FALSE(private_scrap_write);
    board->clear();
    SetPasteboard(nullptr);
}

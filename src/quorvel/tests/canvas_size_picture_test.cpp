// The program's own "Canvas Size" layout rendered offscreen at two values: both pictures are
// valid PNGs (checked by pngcheck where it is installed) and differ only inside the bound fields.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QTemporaryDir>
#include <cstdlib>

#include "binding/data_source.h"
#include "fake_services.h"
#include "ui_objects.h"

namespace quorvel {
namespace {

bool pngcheckAccepts(const QString& path) {
    if (std::system("command -v pngcheck >/dev/null 2>&1") != 0) return true;  // not installed: decode only
    const std::string command = "pngcheck -q '" + path.toStdString() + "' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

TEST(CanvasSizePicture, TwoValuesDifferInsideTheBoundFieldsOnly) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    quorvel_test::FakeServices services;
    LayoutLibrary layouts(QStringLiteral(TESSARY_RESOURCE_DIR "/Framework/Layouts"));
    constexpr int kFixedOne = 65536;
    DB::DataSource<int> top("Dlg-Canvas-Size-Top-Pixels", 0), left("Dlg-Canvas-Size-Left-Pixels", 0);
    DB::DataSource<int> bottom("Dlg-Canvas-Size-Bottom-Pixels", 0), right("Dlg-Canvas-Size-Right-Pixels", 0);
    DB::DataSource<DB::WideString> width("Dlg-Canvas-Size-Width-Label", L"200 pixels");
    DB::DataSource<DB::WideString> height("Dlg-Canvas-Size-Height-Label", L"150 pixels");

    auto backend = MakeQtBackend();
    Dialogs dialogs(*backend, &services, layouts);
    Dialog* d = dialogs.create("Canvas Size");
    ASSERT_NE(d, nullptr);
    for (const auto& c : d->form().controls()) EXPECT_TRUE(c->enabled()) << c->problem().toStdString();
    d->view().setShown(true);

    const QString first = folder.filePath("first.png"), second = folder.filePath("second.png");
    ASSERT_TRUE(d->view().writePng(first));
    top.setValue(10 * kFixedOne, nullptr);
    right.setValue(25 * kFixedOne, nullptr);
    ASSERT_TRUE(d->view().writePng(second));
    EXPECT_TRUE(pngcheckAccepts(first));
    EXPECT_TRUE(pngcheckAccepts(second));

    const QImage a(first), b(second);
    ASSERT_FALSE(a.isNull());
    ASSERT_EQ(a.size(), b.size());
    // Where the two bound fields are, in the dialog's pixels.
    QWidget* window = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == "Canvas Size") window = w;
    ASSERT_NE(window, nullptr);
    QRegion fields;
    for (const char* name : {"Dlg-Canvas-Size-Top-Pixels", "Dlg-Canvas-Size-Right-Pixels"}) {
        auto* field = window->findChild<QLineEdit*>(name);
        ASSERT_NE(field, nullptr);
        fields += QRect(field->mapTo(window, QPoint(0, 0)), field->size());
    }
    const qreal scale = a.width() / static_cast<qreal>(window->width());
    int changed = 0, outside = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) {
                ++changed;
                if (!fields.contains(QPoint(static_cast<int>(x / scale), static_cast<int>(y / scale)))) ++outside;
            }
    EXPECT_GT(changed, 0);
    EXPECT_EQ(outside, 0);
    d->Release();
}

}  // namespace
}  // namespace quorvel

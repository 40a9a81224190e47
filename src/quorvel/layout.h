#pragma once
// Layouts: the framework's own XML description of a dialog, palette or placeholder's contents.
// A layout file is read once into a tree of nodes; placeholders that name a layout are read in
// place, so a tree handed out is complete. A bad file gives an error text and no tree.
//
//   <layout title="Canvas Size">
//     <row> <label text="Top"/> <field source="Dlg-Top" formatter="Pixels"/> </row>
//     <placeholder name="Extras" layout="Canvas Size Extras"/>
//   </layout>
#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace quorvel {

// The widget kinds a layout may hold, and the containers that lay them out.
#define QUORVEL_WIDGET_KINDS(X) \
    X(Label, "label")           \
    X(Field, "field")           \
    X(Slider, "slider")         \
    X(CheckBox, "checkbox")     \
    X(Radios, "radios")         \
    X(Popup, "popup")           \
    X(List, "list")             \
    X(Button, "button")         \
    X(Image, "image")           \
    X(Colour, "colour")         \
    X(Tree, "tree")             \
    X(Placeholder, "placeholder") \
    X(Row, "row")               \
    X(Column, "column")         \
    X(Radio, "radio")

enum class Kind {
#define QUORVEL_KIND_ENUM(name, text) name,
    QUORVEL_WIDGET_KINDS(QUORVEL_KIND_ENUM)
#undef QUORVEL_KIND_ENUM
};

std::optional<Kind> KindFromName(const QString& name);
const char* KindName(Kind kind);

struct LayoutNode {
    Kind kind = Kind::Column;
    std::map<QString, QString> attributes;
    std::vector<LayoutNode> children;

    QString attribute(const QString& name, const QString& fallback = QString()) const {
        auto it = attributes.find(name);
        return it == attributes.end() ? fallback : it->second;
    }
};

struct Layout {
    QString name;
    QString title;
    LayoutNode root;  // a column holding the layout's widgets
};

// Files above this size are refused before they are read.
inline constexpr qint64 kLargestLayoutBytes = 4 * 1024 * 1024;
// Placeholders may hold layouts that hold placeholders, this deep at most.
inline constexpr int kDeepestPlaceholder = 16;

class LayoutLibrary {
public:
    // The folder holding the layout files (with a trailing slash or not).
    explicit LayoutLibrary(QString folder = QString());
    void setFolder(const QString& folder) { mFolder = folder; }
    const QString& folder() const { return mFolder; }

    // The layout of a name ("Canvas Size", "Panels/Layers"), or null with `error` saying why.
    std::shared_ptr<const Layout> load(const QString& name, QString* error) const;
    // Reads a layout from bytes (the name is for messages and placeholder cycles).
    std::shared_ptr<const Layout> parse(const QString& name, const QByteArray& bytes, QString* error) const;
    // The path of a layout name, or empty when no such file exists.
    QString pathOf(const QString& name) const;

private:
    std::shared_ptr<Layout> loadNested(const QString& name, QStringList& open, QString* error) const;
    std::shared_ptr<Layout> parseNested(const QString& name, const QByteArray& bytes, QStringList& open,
                                        QString* error) const;
    QString mFolder;
};

}  // namespace quorvel

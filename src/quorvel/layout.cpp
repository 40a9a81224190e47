#include "layout.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QXmlStreamReader>

namespace quorvel {

namespace {

struct KindEntry {
    Kind kind;
    const char* name;
};
constexpr KindEntry kKinds[] = {
#define QUORVEL_KIND_ENTRY(name, text) {Kind::name, text},
    QUORVEL_WIDGET_KINDS(QUORVEL_KIND_ENTRY)
#undef QUORVEL_KIND_ENTRY
};

bool isContainer(Kind kind) { return kind == Kind::Row || kind == Kind::Column || kind == Kind::Radios; }

// Reads the children of the element the reader stands on, up to its end element.
bool readChildren(QXmlStreamReader& xml, LayoutNode& parent, QString* error) {
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::EndElement) return true;
        if (token != QXmlStreamReader::StartElement) continue;
        const QString name = xml.name().toString();
        const auto kind = KindFromName(name);
        if (!kind) {
            *error = QStringLiteral("unknown widget <%1> at line %2").arg(name).arg(xml.lineNumber());
            return false;
        }
        if (*kind == Kind::Radio && parent.kind != Kind::Radios) {
            *error = QStringLiteral("<radio> outside <radios> at line %1").arg(xml.lineNumber());
            return false;
        }
        LayoutNode node;
        node.kind = *kind;
        for (const QXmlStreamAttribute& a : xml.attributes()) node.attributes[a.name().toString()] = a.value().toString();
        if (!readChildren(xml, node, error)) return false;
        if (!isContainer(node.kind) && node.kind != Kind::Placeholder && !node.children.empty()) {
            *error = QStringLiteral("<%1> cannot hold widgets (line %2)").arg(name).arg(xml.lineNumber());
            return false;
        }
        parent.children.push_back(std::move(node));
    }
    return !xml.hasError();
}

}  // namespace

std::optional<Kind> KindFromName(const QString& name) {
    for (const KindEntry& e : kKinds)
        if (name == QLatin1String(e.name)) return e.kind;
    return std::nullopt;
}

const char* KindName(Kind kind) {
    for (const KindEntry& e : kKinds)
        if (e.kind == kind) return e.name;
    return "?";
}

LayoutLibrary::LayoutLibrary(QString folder) : mFolder(std::move(folder)) {}

QString LayoutLibrary::pathOf(const QString& name) const {
    if (name.isEmpty() || name.contains(QLatin1String(".."))) return QString();
    QString path = QDir(mFolder).filePath(name);
    if (!path.endsWith(QLatin1String(".xml"))) path += QLatin1String(".xml");
    return QFileInfo(path).isFile() ? path : QString();
}

std::shared_ptr<const Layout> LayoutLibrary::load(const QString& name, QString* error) const {
    QString ignored;
    QStringList open;
    return loadNested(name, open, error ? error : &ignored);
}

std::shared_ptr<const Layout> LayoutLibrary::parse(const QString& name, const QByteArray& bytes, QString* error) const {
    QString ignored;
    QStringList open;
    return parseNested(name, bytes, open, error ? error : &ignored);
}

std::shared_ptr<Layout> LayoutLibrary::loadNested(const QString& name, QStringList& open, QString* error) const {
    const QString path = pathOf(name);
    if (path.isEmpty()) {
        *error = QStringLiteral("no layout \"%1\" in %2").arg(name, mFolder);
        return nullptr;
    }
    QFile file(path);
    if (file.size() > kLargestLayoutBytes) {
        *error = QStringLiteral("layout \"%1\" is %2 bytes, more than a layout may be").arg(name).arg(file.size());
        return nullptr;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("layout \"%1\" cannot be read: %2").arg(name, file.errorString());
        return nullptr;
    }
    return parseNested(name, file.readAll(), open, error);
}

std::shared_ptr<Layout> LayoutLibrary::parseNested(const QString& name, const QByteArray& bytes, QStringList& open,
                                                   QString* error) const {
    if (bytes.size() > kLargestLayoutBytes) {
        *error = QStringLiteral("layout \"%1\" is %2 bytes, more than a layout may be").arg(name).arg(bytes.size());
        return nullptr;
    }
    // The reader would guess another encoding or replace bad bytes: layouts are UTF-8 only.
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(bytes);
    if (utf8.hasError()) {
        *error = QStringLiteral("layout \"%1\" is not UTF-8").arg(name);
        return nullptr;
    }
    auto layout = std::make_shared<Layout>();
    layout->name = name;
    QXmlStreamReader xml(text);
    bool seenRoot = false;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token != QXmlStreamReader::StartElement) continue;
        if (seenRoot || xml.name() != QLatin1String("layout")) {
            *error = QStringLiteral("layout \"%1\": the root element must be one <layout>").arg(name);
            return nullptr;
        }
        seenRoot = true;
        layout->title = xml.attributes().value(QLatin1String("title")).toString();
        if (layout->title.isEmpty()) layout->title = name;
        if (!readChildren(xml, layout->root, error)) {
            if (xml.hasError()) *error = xml.errorString() + QStringLiteral(" at line %1").arg(xml.lineNumber());
            *error = QStringLiteral("layout \"%1\": ").arg(name) + *error;
            return nullptr;
        }
    }
    if (xml.hasError() || !seenRoot) {
        *error = QStringLiteral("layout \"%1\": %2 at line %3")
                     .arg(name, seenRoot ? xml.errorString() : QStringLiteral("no <layout> element"))
                     .arg(xml.lineNumber());
        return nullptr;
    }

    // Placeholders that name a layout get its widgets now; a layout met again on the way in is a cycle.
    open.push_back(name);
    std::vector<LayoutNode*> pending{&layout->root};
    while (!pending.empty()) {
        LayoutNode* node = pending.back();
        pending.pop_back();
        for (LayoutNode& child : node->children) {
            const QString inner = child.kind == Kind::Placeholder ? child.attribute(QStringLiteral("layout")) : QString();
            if (!inner.isEmpty()) {
                if (open.contains(inner) || open.size() >= kDeepestPlaceholder) {
                    *error = QStringLiteral("layout \"%1\": placeholder cycle through \"%2\"").arg(name, inner);
                    return nullptr;
                }
                auto nested = loadNested(inner, open, error);
                if (!nested) return nullptr;
                child.children = std::move(nested->root.children);
                continue;  // expanded already, its own placeholders included
            }
            pending.push_back(&child);
        }
    }
    open.pop_back();
    return layout;
}

}  // namespace quorvel

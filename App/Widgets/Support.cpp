#include "App/Widgets/Support.h"

#include "App/Widgets/Icons.h"
#include "Platform/FormatBytes.h"
#include "Platform/Utf8.h"
#include "Platform/VolumeList.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHash>
#include <QIcon>
#include <QLabel>
#include <QLocale>
#include <QMimeDatabase>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace quill {

QString formatByteCount(uint64_t bytes) {
    // The separators of the language the program shows (QLocale's default), not the C locale's.
    const QLocale locale;
    NumberSeparators separators;
    separators.decimalPoint = locale.decimalPoint().toStdString();
    if (!locale.numberOptions().testFlag(QLocale::OmitGroupSeparator)) {
        separators.thousands = locale.groupSeparator().toStdString();
        separators.grouping = "\3";
    }
    return QString::fromStdString(formatBytes(bytes, separators));
}

QString nameExtension(std::string_view name) {
    const auto slash = name.rfind('/');
    if (slash != std::string_view::npos) name = name.substr(slash + 1);
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return {};
    return QString::fromStdString(repairUtf8(name.substr(dot + 1)));
}

namespace {

QMimeDatabase& mimeDatabase() {
    static QMimeDatabase database;
    return database;
}

// The type registered for an extension; the default type when none is.
const QMimeType& typeForExtension(const QString& extension) {
    static QHash<QString, QMimeType> cache;
    auto it = cache.find(extension);
    if (it == cache.end()) {
        QMimeType type = extension.isEmpty()
                             ? mimeDatabase().mimeTypeForName(QStringLiteral("application/octet-stream"))
                             : mimeDatabase().mimeTypeForFile(QStringLiteral("a.") + extension,
                                                              QMimeDatabase::MatchExtension);
        it = cache.insert(extension, type);
    }
    return *it;
}

const QMimeType& namedType(const char* name) {
    static QHash<QString, QMimeType> cache;
    const QString key = QString::fromLatin1(name);
    auto it = cache.find(key);
    if (it == cache.end()) it = cache.insert(key, mimeDatabase().mimeTypeForName(key));
    return *it;
}

std::string_view nodeName(const FileTree& tree, NodeId node, std::string& storage) {
    if (node == 0) {
        storage = tree.rootPath();
        return storage;
    }
    return tree.nameBytes(node);
}

} // namespace

QMimeType nodeContentType(const FileTree& tree, NodeId node) {
    std::string storage;
    switch (tree.kind(node)) {
    case NodeKind::symlink:
        return namedType("inode/symlink");
    case NodeKind::other:
        return {};
    case NodeKind::file:
        return typeForExtension(nameExtension(nodeName(tree, node, storage)));
    case NodeKind::directory: {
        const QString extension = nameExtension(nodeName(tree, node, storage));
        if (!extension.isEmpty()) {
            const QMimeType& type = typeForExtension(extension);
            if (type.isValid() && !type.isDefault() && type.inherits(QStringLiteral("inode/directory")))
                return type;
        }
        return namedType("inode/directory");
    }
    }
    return {};
}

QString contentTypeDescription(const QMimeType& type) {
    // The default type (plain data: an unknown extension, or none) describes nothing.
    if (type.isValid() && !type.isDefault() && !type.comment().isEmpty()) return type.comment();
    return QCoreApplication::translate("Support", "Item");
}

namespace {

// Our drawing for a type when the theme has no icon for it.
QString fallbackIconName(const QMimeType& type) {
    if (!type.isValid()) return QStringLiteral("unknown");
    // inherits() holds for the type itself too.
    if (type.inherits(QStringLiteral("inode/directory"))) return QStringLiteral("folder");
    if (type.name() == QLatin1String("inode/symlink")) return QStringLiteral("inode-symlink");
    const QString generic = type.genericIconName();
    for (const char* drawn : {"image-x-generic", "audio-x-generic", "video-x-generic", "package-x-generic",
                              "application-x-executable"})
        if (generic == QLatin1String(drawn)) return generic;
    if (type.isDefault()) return QStringLiteral("unknown");
    return QStringLiteral("text-x-generic");
}

QIcon typeIcon(const QMimeType& type) {
    if (type.isValid()) {
        for (const QString& name : {type.iconName(), type.genericIconName()})
            if (!name.isEmpty() && QIcon::hasThemeIcon(name)) return QIcon::fromTheme(name);
    }
    return themedIcon(fallbackIconName(type), QColor(Qt::black));
}

} // namespace

QPixmap nodeIcon(const FileTree& tree, NodeId node, int size) {
    static QHash<QString, QPixmap> iconCache;
    const QMimeType type = nodeContentType(tree, node);
    const QString key =
        (type.isValid() ? type.name() : QStringLiteral("item")) + QLatin1Char('@') + QString::number(size);
    auto it = iconCache.find(key);
    if (it == iconCache.end()) {
        const qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
        QPixmap pixmap = typeIcon(type).pixmap(QSize(size, size), ratio);
        if (pixmap.isNull()) {
            pixmap = QPixmap(QSize(size, size) * ratio);
            pixmap.setDevicePixelRatio(ratio);
            pixmap.fill(Qt::transparent);
        }
        it = iconCache.insert(key, pixmap);
    }
    return *it;
}

QString pathDisplayName(const std::string& bytePath) {
    // The mount table is re-read at most once a second: the name is asked for on every paint.
    static QElapsedTimer age;
    static std::vector<VolumeEntry> volumes;
    if (!age.isValid() || age.elapsed() > 1000) {
        volumes = listVolumes();
        age.restart();
    }
    std::string path = bytePath;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    for (const auto& volume : volumes)
        if (volume.mountPoint == path) return QString::fromStdString(volume.name);
    if (path == "/") return QCoreApplication::translate("VolumeList", "File System");
    const auto slash = path.rfind('/');
    return QString::fromStdString(repairUtf8(slash == std::string::npos ? path : path.substr(slash + 1)));
}

QString nodeDisplayName(const FileTree& tree, NodeId node) {
    if (node == 0) return pathDisplayName(tree.rootPath());
    return QString::fromStdString(tree.name(node));
}

QString escapedMnemonic(QString text) {
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

QLabel* plainLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
}

QLabel* wrappedLabel(const QString& text, QWidget* parent) {
    QLabel* label = plainLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

QRect fittedFrame(const QRect& frame, const QRect& available) {
    QRect fitted(frame.topLeft(), frame.size().boundedTo(available.size()));
    fitted.moveLeft(std::clamp(fitted.left(), available.left(), available.right() + 1 - fitted.width()));
    fitted.moveTop(std::clamp(fitted.top(), available.top(), available.bottom() + 1 - fitted.height()));
    return fitted;
}

void fitIntoAvailableArea(QWidget* window) {
    if (!window || !window->isWindow() || window->isMaximized() || window->isFullScreen()) return;
    const QScreen* screen = window->screen();
    if (!screen) return;
    const QRect frame = window->frameGeometry();
    const QRect fitted = fittedFrame(frame, screen->availableGeometry());
    if (fitted == frame) return;
    const QSize decoration = frame.size() - window->geometry().size();
    window->resize((fitted.size() - decoration).expandedTo(window->minimumSize()));
    window->move(fitted.topLeft());
}

} // namespace quill

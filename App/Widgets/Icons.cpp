#include "App/Widgets/Icons.h"

#include <QApplication>
#include <QFile>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QPixmapCache>
#include <QSvgRenderer>
#include <cmath>
#include <memory>

// The drawings live in this static library; the linker keeps them only when asked to.
static void initWidgetIcons() {
    Q_INIT_RESOURCE(WidgetIcons);
}

namespace quill {

namespace {

struct SymbolName {
    const char* symbol;
    const char* freedesktop;
};

constexpr SymbolName symbolNames[] = {
    {"house", "go-home"},
    {"arrow.clockwise", "view-refresh"},
    {"trash", "user-trash"},
    {"trash.fill", "user-trash"},
    {"xmark", "window-close"},
    {"xmark.circle.fill", "edit-clear"},
    {"folder", "folder-symbolic"}, // the one-colour symbol, which greys out when disabled
    {"magnifyingglass", "edit-find"},
    {"plus.magnifyingglass", "zoom-in"},
    {"minus.magnifyingglass", "zoom-out"},
    {"gearshape", "preferences-system"},
    {"eye", "view-visible"},
    {"eye.slash", "view-hidden"},
    {"doc", "text-x-generic"},
    {"doc.on.doc", "edit-copy"},
    {"play", "media-playback-start"},
    {"stop.circle", "media-playback-stop"},
    {"checkmark", "object-select"},
    {"checkmark.circle.fill", "emblem-default"},
    {"arrow.triangle.2.circlepath", "emblem-synchronized"},
    {"arrow.triangle.2.circlepath.circle.fill", "emblem-synchronized"},
    {"exclamationmark.triangle", "dialog-warning"},
    {"exclamationmark.triangle.fill", "dialog-warning"},
    {"exclamationmark.circle.fill", "dialog-error"},
    {"exclamationmark.shield.fill", "security-low"},
    {"checkmark.shield.fill", "security-high"},
    {"lock.shield", "security-medium"},
    {"lock", "changes-prevent"},
    {"lock.fill", "changes-prevent"},
    {"lock.circle.fill", "changes-prevent"},
    {"lock.laptopcomputer", "system-lock-screen"},
    {"info.circle", "dialog-information"},
    {"chevron.right", "go-next"},
    {"chevron.compact.right", "go-next"},
    {"arrow.uturn.backward", "edit-undo"},
    {"arrow.up.to.line", "go-top"},
    {"arrow.turn.left.up", "go-up"},
    {"arrow.triangle.branch", "vcs-branch"},
    {"link", "insert-link"},
    {"archivebox", "package-x-generic"},
    {"square.grid.3x3.square", "view-grid"},
    {"sidebar.trailing", "sidebar-show-right"},
    {"list.bullet.rectangle", "view-list"},
    {"line.3.horizontal.decrease.circle", "view-filter"},
    {"line.3.horizontal.decrease.circle.fill", "view-filter"},
    {"lightbulb", "help-hint"},
    {"lightbulb.fill", "help-hint"},
    {"internaldrive.fill", "drive-harddisk"},
    {"externaldrive", "drive-removable-media"},
    {"externaldrive.fill", "drive-removable-media"},
    {"opticaldisc", "media-optical"},
    {"cursorarrow.click", "input-mouse"},
    {"hand.raised", "action-unavailable"},
    {"clock", "appointment-soon"},
    {"sparkles", ""}, // no freedesktop name: only the bundled drawing
};

// Some symbols have a drawing of their own where the freedesktop name is shared
// (a filled circle behind a check is not the plain check).
QString bundledNameFor(const QString& symbol, const QString& freedesktop) {
    static const QHash<QString, QString> own = {
        {"checkmark.circle.fill", "checkmark-circle"},
        {"arrow.triangle.2.circlepath.circle.fill", "circlepath-circle"},
        {"lock.circle.fill", "lock-circle"},
        {"xmark.circle.fill", "edit-clear"},
        {"exclamationmark.triangle.fill", "warning-fill"},
        {"trash.fill", "user-trash-fill"},
        {"line.3.horizontal.decrease.circle.fill", "view-filter-fill"},
        {"sparkles", "sparkles"},
    };
    auto it = own.find(symbol);
    return it != own.end() ? *it : freedesktop;
}

void ensureIcons() {
    static const bool done = (initWidgetIcons(), true);
    (void)done;
}

QByteArray bundledSvg(const QString& name) {
    ensureIcons();
    static QHash<QString, QByteArray> files; // main thread, like every view
    auto it = files.find(name);
    if (it == files.end()) {
        QFile file(QStringLiteral(":/quill/icons/") + name + QStringLiteral(".svg"));
        it = files.insert(name, file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
    }
    return *it;
}

// Paints a monochrome drawing (black in the file) in the given colour, or in the palette's text
// colour at paint time so a change of look needs no new icon. Renderings are cached per
// colour and size, so rows that repaint often do not parse the drawing again.
class TintedSvgEngine : public QIconEngine {
  public:
    TintedSvgEngine(QString name, QByteArray svg, QColor color)
        : name_(std::move(name)), svg_(std::move(svg)), color_(color) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        const QPixmap image = rendered(rect.size() * ratio, mode);
        painter->drawPixmap(rect, image);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override {
        return rendered(size, mode);
    }

    QIconEngine* clone() const override { return new TintedSvgEngine(name_, svg_, color_); }
    QString key() const override { return QStringLiteral("QuillTintedSvg"); }

  private:
    QPixmap rendered(const QSize& size, QIcon::Mode mode) const {
        const QPalette palette = QApplication::palette();
        QColor color = color_;
        if (!color.isValid())
            color = mode == QIcon::Selected ? palette.color(QPalette::HighlightedText)
                                            : palette.color(QPalette::Active, QPalette::WindowText);
        if (mode == QIcon::Disabled) color.setAlphaF(color.alphaF() * 0.4f);
        // Knock-outs inside filled shapes stay white on a tint, and take the window's colour
        // when the symbol is drawn in the text colour (light on dark).
        const QColor knockOut = color_.isValid() ? QColor(Qt::white) : palette.color(QPalette::Window);
        const QString cacheKey = QStringLiteral("quill-symbol:%1:%2:%3:%4x%5")
                                     .arg(name_, color.name(QColor::HexArgb), knockOut.name(QColor::HexRgb))
                                     .arg(size.width())
                                     .arg(size.height());
        QPixmap pixmap;
        if (QPixmapCache::find(cacheKey, &pixmap)) return pixmap;
        QByteArray svg = svg_;
        svg.replace("#ffffff", knockOut.name(QColor::HexRgb).toLatin1());
        svg.replace("#000000", color.name(QColor::HexRgb).toLatin1());
        pixmap = QPixmap(size);
        pixmap.fill(Qt::transparent);
        {
            QPainter painter(&pixmap);
            painter.setOpacity(color.alphaF());
            QSvgRenderer(svg).render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
        }
        QPixmapCache::insert(cacheKey, pixmap);
        return pixmap;
    }

    QString name_;
    QByteArray svg_;
    QColor color_;
};

// Whether a theme's icon stands out from the window: a monochrome theme icon drawn for light
// windows vanishes on dark ones, and then our drawing, which follows the palette, is used.
bool readableOnWindow(const QIcon& icon) {
    const QImage image = icon.pixmap(QSize(16, 16)).toImage().convertToFormat(QImage::Format_ARGB32);
    const qreal window = QApplication::palette().color(QPalette::Window).lightnessF();
    qreal contrast = 0, weight = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            contrast += std::abs(pixel.lightnessF() - window) * pixel.alphaF();
            weight += pixel.alphaF();
        }
    return weight > 0 && contrast / weight > 0.25;
}

QIcon iconFor(const QString& freedesktop, const QString& bundled, const QColor& color) {
    const QByteArray svg = bundled.isEmpty() ? QByteArray() : bundledSvg(bundled);
    if (color.isValid() && !svg.isEmpty()) return QIcon(new TintedSvgEngine(bundled, svg, color));
    if (!freedesktop.isEmpty() && QIcon::hasThemeIcon(freedesktop)) {
        QIcon themed = QIcon::fromTheme(freedesktop);
        if (svg.isEmpty()) return themed;
        static QHash<QString, bool> readable; // per name and window colour
        const QString key = freedesktop + QApplication::palette().color(QPalette::Window).name();
        auto it = readable.find(key);
        if (it == readable.end()) it = readable.insert(key, readableOnWindow(themed));
        if (*it) return themed;
    }
    if (!svg.isEmpty()) return QIcon(new TintedSvgEngine(bundled, svg, color));
    return {};
}

} // namespace

QString freedesktopIconName(const QString& symbol) {
    for (const auto& entry : symbolNames)
        if (symbol == QLatin1String(entry.symbol)) return QString::fromLatin1(entry.freedesktop);
    return {};
}

QStringList knownSymbols() {
    QStringList symbols;
    for (const auto& entry : symbolNames)
        symbols << QString::fromLatin1(entry.symbol);
    return symbols;
}

QIcon symbolIcon(const QString& symbol, const QColor& color) {
    const QString freedesktop = freedesktopIconName(symbol);
    return iconFor(freedesktop, bundledNameFor(symbol, freedesktop), color);
}

QIcon themedIcon(const QString& freedesktopName, const QColor& color) {
    return iconFor(freedesktopName, freedesktopName, color);
}

bool hasBundledIcon(const QString& freedesktopName) {
    ensureIcons();
    return QFile::exists(QStringLiteral(":/quill/icons/") + freedesktopName + QStringLiteral(".svg"));
}

} // namespace quill

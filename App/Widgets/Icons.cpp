#include "App/Widgets/Icons.h"

#include <QApplication>
#include <QFile>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QSvgRenderer>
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
    {"folder", "folder"},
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
    {"square.grid.3x3.square", "view-grid"},
    {"sidebar.trailing", "sidebar-show-right"},
    {"list.bullet.rectangle", "view-list"},
    {"line.3.horizontal.decrease.circle", "view-filter"},
    {"line.3.horizontal.decrease.circle.fill", "view-filter"},
    {"lightbulb.fill", "help-hint"},
    {"internaldrive.fill", "drive-harddisk"},
    {"externaldrive", "drive-removable-media"},
    {"externaldrive.fill", "drive-removable-media"},
    {"opticaldisc", "media-optical"},
    {"cursorarrow.click", "input-mouse"},
    {"hand.raised", "action-unavailable"},
    {"clock", "appointment-soon"},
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
    QFile file(QStringLiteral(":/quill/icons/") + name + QStringLiteral(".svg"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

// Paints a monochrome drawing (black in the file) in the given colour, or in the palette's text
// colour at paint time so a change of look needs no new icon.
class TintedSvgEngine : public QIconEngine {
  public:
    TintedSvgEngine(QByteArray svg, QColor color) : svg_(std::move(svg)), color_(color) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        QColor color = color_;
        const QPalette palette = QApplication::palette();
        if (!color.isValid())
            color = mode == QIcon::Selected ? palette.color(QPalette::HighlightedText)
                                            : palette.color(QPalette::Active, QPalette::WindowText);
        if (mode == QIcon::Disabled) color.setAlphaF(color.alphaF() * 0.4f);
        QByteArray svg = svg_;
        // Knock-outs inside filled shapes stay white on a tint, and take the window's colour
        // when the symbol is drawn in the text colour (light on dark).
        if (!color_.isValid())
            svg.replace("#ffffff", palette.color(QPalette::Window).name(QColor::HexRgb).toLatin1());
        svg.replace("#000000", color.name(QColor::HexRgb).toLatin1());
        QSvgRenderer renderer(svg);
        painter->save();
        painter->setOpacity(painter->opacity() * color.alphaF());
        renderer.render(painter, QRectF(rect));
        painter->restore();
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap pixmap(size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return pixmap;
    }

    QIconEngine* clone() const override { return new TintedSvgEngine(svg_, color_); }
    QString key() const override { return QStringLiteral("QuillTintedSvg"); }

  private:
    QByteArray svg_;
    QColor color_;
};

QIcon iconFor(const QString& freedesktop, const QString& bundled, const QColor& color) {
    const QByteArray svg = bundled.isEmpty() ? QByteArray() : bundledSvg(bundled);
    if (color.isValid() && !svg.isEmpty()) return QIcon(new TintedSvgEngine(svg, color));
    if (!freedesktop.isEmpty() && QIcon::hasThemeIcon(freedesktop)) return QIcon::fromTheme(freedesktop);
    if (!svg.isEmpty()) return QIcon(new TintedSvgEngine(svg, color));
    return {};
}

} // namespace

QString freedesktopIconName(const QString& symbol) {
    for (const auto& entry : symbolNames)
        if (symbol == QLatin1String(entry.symbol)) return QString::fromLatin1(entry.freedesktop);
    return {};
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

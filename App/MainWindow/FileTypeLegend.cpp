/*
 * Lists the file types of the current tree, each with its colour, extension, name, count and size,
 * and lets the user highlight one. rebuild turns the model's statistics into list items whose
 * roles the delegate reads when it paints. Picking a row sets the highlighted type in AppModel,
 * and the model's signal comes back to showHighlight, which selects the matching row. updating_ is
 * raised while the code itself changes the list, so that those changes are not sent to the model
 * as choices.
 */
#include "App/MainWindow/FileTypeLegend.h"

#include "App/Widgets/Appearance.h"
#include "App/Widgets/Gauges.h"
#include "App/Widgets/Support.h"
#include "Treemap/TreemapStyle.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QMimeDatabase>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace quill {

namespace {

constexpr int swatchSize = 12;
constexpr int spacing = 8;
// This and sizeWidth are minimum widths: paint widens both columns for longer text.
constexpr int extensionWidth = 50;
constexpr int sizeWidth = 70;

} // namespace

// An index outside the palette, negative or too large, gets the colour for other files. With a
// palette of 10 colours, 9 takes the last one, while 10 and -1 fall back.
QColor typeColor(int64_t index) {
    const RGB rgb = index >= 0 && static_cast<size_t>(index) < TreemapColors::palette.size()
                        ? TreemapColors::palette[static_cast<size_t>(index)]
                        : TreemapColors().otherFileColor;
    return QColor::fromRgbF(rgb.red, rgb.green, rgb.blue, 1.0);
}

QString typeName(const QString& fileExtension) {
    if (fileExtension.isEmpty()) return FileTypeLegend::tr("No extension");
    static QMimeDatabase database;
    // MatchExtension goes by the name alone, so the made-up file x.<extension> need not exist. A
    // type the database doesn't know comes back as the default one and is named after its
    // extension instead: abc would give "ABC file".
    const QMimeType type =
        database.mimeTypeForFile(QStringLiteral("x.") + fileExtension, QMimeDatabase::MatchExtension);
    if (type.isValid() && !type.isDefault() && !type.comment().isEmpty()) return type.comment();
    return FileTypeLegend::tr("%1 file").arg(fileExtension.toUpper());
}

// ---- delegate -------------------------------------------------------------------------------

QSize FileTypeLegendDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    // The taller of swatch and text plus 4 above and below: a font 15 high gives rows of 23. The
    // width is nominal, as paint fits the row it is given.
    return {200, std::max(swatchSize, QFontMetrics(calloutFont(option.font)).height()) + 8};
}

void FileTypeLegendDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    opt.text.clear();
    const QWidget* widget = opt.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, widget);

    const bool selected = opt.state.testFlag(QStyle::State_Selected);
    const QColor primary = opt.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
    const QColor secondary = selected ? primary : foregroundColor(Foreground::secondary, opt.palette);
    const QRect row = opt.rect.adjusted(6, 0, -6, 0);
    const QFont font = calloutFont(opt.font);
    QFont medium = font;
    medium.setWeight(QFont::Medium);
    const QFontMetrics metrics(font);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    int x = row.left();
    const QRectF swatch(x, row.top() + (row.height() - swatchSize) / 2.0, swatchSize, swatchSize);
    painter->setPen(Qt::NoPen);
    painter->setBrush(index.data(FileTypeLegend::ColorRole).value<QColor>());
    painter->drawRoundedRect(swatch, 3, 3);
    x += swatchSize + spacing;

    // From the right: the size, then the count; the name takes what is left.
    const QString size = index.data(FileTypeLegend::SizeRole).toString();
    const QString count = index.data(FileTypeLegend::CountRole).toString();
    // The shared minimum lines the sizes and counts up from row to row; a longer size widens its
    // own row and pushes the count left. QRect::right() is the last pixel inside, hence the + 1 on
    // the next line.
    const int sizeRoom = std::max(sizeWidth, metrics.horizontalAdvance(size));
    const QRect sizeRect(row.right() - sizeRoom + 1, row.top(), sizeRoom, row.height());
    const int countRoom = metrics.horizontalAdvance(count);
    const QRect countRect(sizeRect.left() - spacing - countRoom, row.top(), countRoom, row.height());

    const QString extension = index.data(FileTypeLegend::ExtensionRole).toString();
    const QFontMetrics mediumMetrics(medium);
    // The extension comes before the name when space is short, but stops at the count. With x at
    // 26 and the count at 100 there are 74 left, so an extension 90 wide is cut to 74. x then
    // moves on to 108, which leaves the name less than nothing, and nameRoom is held at 0.
    const int extensionRoom = std::min(std::max(extensionWidth, mediumMetrics.horizontalAdvance(extension)),
                                       std::max(0, countRect.left() - x));
    painter->setFont(medium);
    painter->setPen(primary);
    painter->drawText(QRect(x, row.top(), extensionRoom, row.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      mediumMetrics.elidedText(extension, Qt::ElideRight, extensionRoom));
    x += extensionRoom + spacing;

    painter->setFont(font);
    painter->setPen(secondary);
    const int nameRoom = std::max(0, countRect.left() - spacing - x);
    painter->drawText(
        QRect(x, row.top(), nameRoom, row.height()), Qt::AlignLeft | Qt::AlignVCenter,
        metrics.elidedText(index.data(FileTypeLegend::NameRole).toString(), Qt::ElideRight, nameRoom));
    painter->drawText(countRect, Qt::AlignRight | Qt::AlignVCenter, count);
    painter->setPen(primary);
    painter->drawText(sizeRect, Qt::AlignRight | Qt::AlignVCenter, size);
    painter->restore();
}

// ---- legend ---------------------------------------------------------------------------------

FileTypeLegend::FileTypeLegend(AppModel* model, QWidget* parent) : QWidget(parent), model_(model) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(10, 6, 10, 6);
    auto* title = new QLabel(tr("File Types"), this);
    title->setTextFormat(Qt::PlainText);
    QFont headline = title->font();
    headline.setBold(true);
    title->setFont(headline);
    header->addWidget(title);
    header->addStretch(1);
    clear_ = new QToolButton(this);
    clear_->setAutoRaise(true);
    clear_->setText(tr("Clear Highlight"));
    clear_->setFont(calloutFont(clear_->font()));
    // Its room is kept while it is hidden, so the list below never jumps when it comes and goes.
    QSizePolicy keepRoom = clear_->sizePolicy();
    keepRoom.setRetainSizeWhenHidden(true);
    clear_->setSizePolicy(keepRoom);
    clear_->setVisible(false);
    connect(clear_, &QToolButton::clicked, model_, [this] { model_->setHighlightedType(std::nullopt); });
    header->addWidget(clear_);
    column->addLayout(header);

    list_ = new QListWidget(this);
    list_->setItemDelegate(new FileTypeLegendDelegate(list_));
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setUniformItemSizes(true);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setFrameShape(QFrame::NoFrame);
    column->addWidget(list_, 1);
    // A selection that has become empty leaves type without a value, which takes the highlight off
    // in the model.
    connect(list_, &QListWidget::itemSelectionChanged, this, [this] {
        if (updating_) return;
        const QList<QListWidgetItem*> selected = list_->selectedItems();
        std::optional<int64_t> type;
        if (!selected.isEmpty()) type = selected.front()->data(TypeIDRole).toLongLong();
        model_->setHighlightedType(type);
    });

    connect(model_, &AppModel::fileTypesChanged, this, &FileTypeLegend::rebuild);
    connect(model_, &AppModel::treeChanged, this, &FileTypeLegend::rebuild);
    connect(model_, &AppModel::highlightedTypeChanged, this, &FileTypeLegend::showHighlight);
    rebuild();
}

void FileTypeLegend::rebuild() {
    std::shared_ptr<const FileTypeStatistics> types = model_->tree() ? model_->fileTypes() : nullptr;
    // The same statistics object means the same rows, so the items and the scroll position are
    // kept and just the highlight is brought up to date. shown_ shares ownership, so the old
    // object stays alive and a new one can't turn up at its address and pass for it. Without a
    // tree the pointer is null and the list is emptied.
    if (types == shown_ && list_->count() > 0) return showHighlight();
    shown_ = types;
    // Clearing the list drops its selection, which would otherwise switch off the highlight in the
    // model that showHighlight is about to restore.
    updating_ = true;
    list_->clear();
    if (types) {
        const QLocale locale;
        const size_t rows = std::min<size_t>(types->types.size(), maximumRows);
        for (size_t i = 0; i < rows; ++i) {
            const FileTypeStatistics::FileType& type = types->types[i];
            const QString extension = QString::fromStdString(type.fileExtension);
            auto* item = new QListWidgetItem(list_);
            item->setData(TypeIDRole, qlonglong(type.id));
            item->setData(ExtensionRole,
                          extension.isEmpty() ? QStringLiteral("—") : QStringLiteral(".") + extension);
            item->setData(NameRole, typeName(extension));
            item->setData(CountRole, locale.toString(qlonglong(type.fileCount)));
            item->setData(SizeRole, formatByteCount(type.allocatedSize));
            item->setData(ColorRole, typeColor(type.id));
            // The items have no display text, since the delegate paints from the other roles, so a
            // screen reader gets its text from here.
            item->setData(Qt::AccessibleTextRole, item->data(ExtensionRole).toString() + QLatin1Char(' ') +
                                                      item->data(NameRole).toString());
        }
    }
    // Lowered before the call because showHighlight raises and lowers the flag itself, and a bool
    // doesn't count nested uses.
    updating_ = false;
    showHighlight();
}

void FileTypeLegend::showHighlight() {
    const std::optional<int64_t> highlighted = model_->highlightedType();
    clear_->setVisible(highlighted.has_value());
    updating_ = true;
    QListWidgetItem* match = nullptr;
    // Without a highlight the loop doesn't run and the selection is cleared. The same happens when
    // the highlighted type lies beyond maximumRows and has no row; the model keeps it, and the
    // clear button stays visible to take it off.
    for (int row = 0; highlighted && row < list_->count(); ++row)
        if (list_->item(row)->data(TypeIDRole).toLongLong() == *highlighted) match = list_->item(row);
    if (match) {
        list_->setCurrentItem(match, QItemSelectionModel::ClearAndSelect);
    } else {
        list_->clearSelection();
    }
    updating_ = false;
}

} // namespace quill

#pragma once

#include "App/Model/AppModel.h"

#include <QColor>
#include <QStyledItemDelegate>
#include <QWidget>

class QLabel;
class QListWidget;
class QToolButton;

namespace quill {

// The swatch colour of a type index: the treemap's colour for it, grey past its palette.
QColor typeColor(int64_t index);
// The readable name of a file-name extension: its content type's description, else "ZZQ file".
QString typeName(const QString& fileExtension);

// Paints one legend row: swatch, extension, name, file count and size.
class FileTypeLegendDelegate : public QStyledItemDelegate {
    Q_OBJECT
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// The largest file types of the scan with their treemap colours; choosing one highlights it
// in the treemap (the model's highlighted type).
class FileTypeLegend : public QWidget {
    Q_OBJECT

  public:
    enum Role { TypeIDRole = Qt::UserRole + 1, ExtensionRole, NameRole, CountRole, SizeRole, ColorRole };
    static constexpr int maximumRows = 100;

    explicit FileTypeLegend(AppModel* model, QWidget* parent = nullptr);

    QListWidget* list() const { return list_; }
    QToolButton* clearButton() const { return clear_; }

  private:
    void rebuild();
    void showHighlight();

    AppModel* model_;
    QListWidget* list_;
    QToolButton* clear_;
    std::shared_ptr<const FileTypeStatistics> shown_;
    bool updating_ = false;
};

} // namespace quill

#pragma once

#include "App/Model/AppModel.h"

#include <QTextEdit>
#include <QWidget>

class QScrollArea;
class QStackedLayout;

namespace quill {

// A plain text of at most `maxLines` lines, wrapped at word boundaries or anywhere in a long
// word, its last line elided; used for names and paths, which may be long and have no spaces.
class InspectorText : public QWidget {
    Q_OBJECT

  public:
    InspectorText(const QString& text, int maxLines, QWidget* parent = nullptr);

    QString text() const { return text_; }
    void setColor(const QColor& color);
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QStringList lines(int width) const;

    QString text_;
    int maxLines_;
    QColor color_;
};

// A selectable plain text that wraps anywhere (paths have long runs without spaces), at most
// `maxLines` lines high; longer texts scroll inside it.
class InspectorSelectableText : public QTextEdit {
    Q_OBJECT

  public:
    InspectorSelectableText(const QString& text, int maxLines, QWidget* parent = nullptr);
    QString text() const { return toPlainText(); }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void fitHeight();
    int maxLines_;
};

// The right-hand column: the selected node's header, what the rules know about it, its facts,
// notes on its scan flags and the buttons that act on it. It keeps no state of its own and is
// rebuilt from the model whenever a field it shows changes.
class InspectorView : public QWidget {
    Q_OBJECT

  public:
    explicit InspectorView(AppModel* model, QWidget* parent = nullptr);

    // The node whose content is shown; none while the placeholder is.
    std::optional<NodeId> shownNode() const { return shownNode_; }
    QWidget* content() const { return content_; }
    QWidget* placeholder() const { return placeholder_; }

  private:
    void rebuild();
    QWidget* makeHeader(const FileTree& tree, NodeId node, QWidget* parent);
    QWidget* makeKnowledge(const FileTree& tree, NodeId node, QWidget* parent);
    QWidget* makeFacts(const FileTree& tree, NodeId node, QWidget* parent);
    QWidget* makeFlagNotes(const FileTree& tree, NodeId node, QWidget* parent);
    QWidget* makeActions(const FileTree& tree, NodeId node, QWidget* parent);

    AppModel* model_;
    QStackedLayout* stack_;
    QWidget* placeholder_;
    QScrollArea* scroll_;
    QWidget* content_ = nullptr;
    std::optional<NodeId> shownNode_;
};

} // namespace quill

#pragma once

#include "App/Model/AppModel.h"
#include "App/Model/FilePreview.h"

#include <QWidget>
#include <string>

class QLabel;
class QPlainTextEdit;
class QStackedLayout;

namespace quill {

// What the preview shows of a file.
struct PreviewContent {
    enum class Kind { loading, image, text, summary } kind = Kind::loading;
    QImage image;
    QString text;     // text files: the start of the file
    QString typeName; // summary: the content type's description
    QString iconName; // summary: the content type's theme icon
    uint64_t size = 0;
    bool isRegularFile = false;
};
// Decides from the bounded read: an image when the bytes decode as one, text when they hold no
// NUL and are valid UTF-8 (a cut last character allowed), else a summary. Off the main thread.
PreviewContent previewContent(const std::string& path, const FilePreview& preview);

// Our own preview window for one file at a time: images, text, else icon, type and size.
// Closing it clears the model's preview path.
class PreviewWindow : public QWidget {
    Q_OBJECT

  public:
    PreviewWindow(AppModel* model, QWidget* parent = nullptr);
    void showPath(const std::string& path);
    const std::string& path() const { return path_; }
    const PreviewContent& content() const { return content_; }

  signals:
    void contentShown();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void present(PreviewContent content);

    AppModel* model_;
    std::string path_;
    uint64_t request_ = 0;
    PreviewContent content_;
    QStackedLayout* pages_;
    QLabel* image_;
    QPlainTextEdit* text_;
    QLabel* icon_;
    QLabel* summary_;
};

} // namespace quill

#include "App/Shell/PreviewWindow.h"

#include "App/Model/Background.h"
#include "App/Widgets/Support.h"
#include "App/Widgets/WindowFit.h"

#include <QApplication>
#include <QBuffer>
#include <QCloseEvent>
#include <QFileInfo>
#include <QFontDatabase>
#include <QIcon>
#include <QImageReader>
#include <QLabel>
#include <QMimeDatabase>
#include <QPlainTextEdit>
#include <QStackedLayout>
#include <QStringDecoder>
#include <QVBoxLayout>

namespace quill {

namespace {

// Valid UTF-8 up to the end, where a character cut by the bounded read may stop early.
bool looksLikeText(const std::string& head, bool truncated) {
    if (head.find('\0') != std::string::npos) return false;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    std::string_view bytes(head);
    if (truncated) {
        // Drop up to three trailing bytes of an unfinished sequence.
        size_t cut = 0;
        while (cut < 3 && cut < bytes.size() &&
               (static_cast<unsigned char>(bytes[bytes.size() - 1 - cut]) & 0xC0) == 0x80)
            ++cut;
        if (cut < bytes.size() && (static_cast<unsigned char>(bytes[bytes.size() - 1 - cut]) & 0xC0) == 0xC0)
            bytes.remove_suffix(cut + 1);
    }
    QString text = decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    return !decoder.hasError();
}

} // namespace

PreviewContent previewContent(const std::string& path, const FilePreview& preview) {
    PreviewContent content;
    content.size = preview.size;
    content.isRegularFile = preview.isRegularFile;
    const QString name = QString::fromStdString(path.substr(path.rfind('/') + 1));
    const QMimeType type = QMimeDatabase().mimeTypeForFile(name, QMimeDatabase::MatchExtension);
    content.typeName =
        type.isValid() && !type.comment().isEmpty() ? type.comment() : PreviewWindow::tr("Item");
    content.iconName = type.isValid() ? type.iconName() : QString();
    if (!preview.isRegularFile) {
        content.kind = PreviewContent::Kind::summary;
        return content;
    }
    QByteArray bytes(preview.head.data(), static_cast<qsizetype>(preview.head.size()));
    if (type.name().startsWith("image/") || !preview.truncated) {
        QBuffer buffer(&bytes);
        QImageReader reader(&buffer);
        reader.setAutoTransform(true);
        QImage image;
        if (reader.canRead() && reader.read(&image) && !image.isNull()) {
            content.kind = PreviewContent::Kind::image;
            content.image = std::move(image);
            return content;
        }
    }
    if (!preview.head.empty() && looksLikeText(preview.head, preview.truncated)) {
        content.kind = PreviewContent::Kind::text;
        content.text = QString::fromUtf8(bytes);
        if (preview.truncated) content.text += QStringLiteral("\n…");
        return content;
    }
    content.kind = PreviewContent::Kind::summary;
    return content;
}

PreviewWindow::PreviewWindow(AppModel* model, QWidget* parent) : QWidget(parent, Qt::Window), model_(model) {
    resizeWithinScreen(this, QSize(640, 480));
    // Space closes it again, as it opened it.
    closeOnKeys(this, {QKeySequence(Qt::Key_Space)});
    pages_ = new QStackedLayout(this);
    image_ = new QLabel(this);
    image_->setAlignment(Qt::AlignCenter);
    image_->setMinimumSize(64, 64);
    text_ = new QPlainTextEdit(this);
    text_->setReadOnly(true);
    text_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    text_->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto* summary = new QWidget(this);
    auto* summaryLayout = new QVBoxLayout(summary);
    summaryLayout->addStretch(1);
    icon_ = new QLabel(summary);
    icon_->setAlignment(Qt::AlignCenter);
    summaryLayout->addWidget(icon_);
    summary_ = wrappedLabel(QString(), summary);
    summary_->setAlignment(Qt::AlignCenter);
    summaryLayout->addWidget(summary_);
    summaryLayout->addStretch(1);
    pages_->addWidget(image_);
    pages_->addWidget(text_);
    pages_->addWidget(summary);
}

void PreviewWindow::showPath(const std::string& path) {
    path_ = path;
    const uint64_t request = ++request_;
    setWindowTitle(QString::fromStdString(path.substr(path.rfind('/') + 1)));
    content_ = {};
    summary_->setText(QString());
    icon_->clear();
    pages_->setCurrentIndex(2);
    // Not on Qt's pool, which Qt joins at exit: a file on a mount that stopped answering would
    // keep the process alive without windows.
    runThenOnOwnThread(
        "a preview waits for a file that does not answer", this,
        [path] { return previewContent(path, FilePreview::read(path)); },
        [this, request] { return request == request_; }, // else another file was asked for
        [this](PreviewContent content) { present(std::move(content)); });
}

void PreviewWindow::present(PreviewContent content) {
    content_ = std::move(content);
    switch (content_.kind) {
    case PreviewContent::Kind::image: {
        QPixmap pixmap = QPixmap::fromImage(content_.image);
        const QSize room = size() - QSize(24, 24);
        if (pixmap.width() > room.width() || pixmap.height() > room.height())
            pixmap = pixmap.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        image_->setPixmap(pixmap);
        pages_->setCurrentWidget(image_);
        break;
    }
    case PreviewContent::Kind::text:
        text_->setPlainText(content_.text);
        pages_->setCurrentWidget(text_);
        break;
    case PreviewContent::Kind::loading:
    case PreviewContent::Kind::summary: {
        QIcon icon = QIcon::fromTheme(content_.iconName, QIcon::fromTheme("text-x-generic"));
        icon_->setPixmap(icon.pixmap(64, 64));
        QString text = windowTitle() + "\n" + content_.typeName;
        if (content_.isRegularFile) text += "\n" + formatByteCount(content_.size);
        summary_->setText(text);
        pages_->setCurrentIndex(2);
        break;
    }
    }
    emit contentShown();
}

void PreviewWindow::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    if (model_->previewPath()) model_->setPreviewPath(std::nullopt);
    // The keys go back to where the preview was opened from.
    if (QWidget* main = parentWidget() ? parentWidget()->window() : nullptr; main && main->isVisible()) {
        main->raise();
        main->activateWindow();
    }
}

} // namespace quill

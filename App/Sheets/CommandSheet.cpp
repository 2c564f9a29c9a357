#include "App/Sheets/CommandSheet.h"

#include "App/Sheets/SheetStyle.h"
#include "App/Widgets/Appearance.h"
#include "App/Widgets/CommandText.h"
#include "App/Widgets/Gauges.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextCursor>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

namespace quill {

namespace {

constexpr int sheetWidth = 620;
constexpr qsizetype longestParagraph = 1000;

} // namespace

// The output pane. Qt lays a paragraph out whole on every change, so one endless line of
// output would cost more with every append; the pane breaks its paragraphs after
// `longestParagraph` units itself and takes those breaks out of what is copied. A carriage
// return ends a line, as the document would make it anyway.
class OutputPane : public QPlainTextEdit {
  public:
    using QPlainTextEdit::QPlainTextEdit;

    void appendText(const QString& text) {
        QTextCursor cursor(document());
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(withBreaks(text));
    }
    void replaceText(const QString& text) {
        breaks_.clear();
        length_ = 0;
        lineLength_ = 0;
        afterReturn_ = false;
        setPlainText(withBreaks(text));
    }
    QString shownText() const { return withoutBreaks(0, document()->toPlainText()); }

  protected:
    QMimeData* createMimeDataFromSelection() const override {
        QTextCursor selection = textCursor();
        QString text = selection.selectedText();
        text.replace(QChar::ParagraphSeparator, '\n');
        auto* data = new QMimeData;
        data->setText(withoutBreaks(selection.selectionStart(), text));
        return data;
    }

  private:
    QString withBreaks(const QString& text) {
        QString shown;
        shown.reserve(text.size() + text.size() / longestParagraph + 1);
        for (QChar c : text) {
            if (c == '\n' && afterReturn_) {
                afterReturn_ = false;
                continue;
            }
            afterReturn_ = c == '\r';
            if (c == '\r') c = '\n';
            if (c == '\n') {
                lineLength_ = 0;
            } else if (lineLength_ >= longestParagraph && !c.isLowSurrogate() && !c.isMark()) {
                breaks_.push_back(length_ + shown.size());
                shown += '\n';
                lineLength_ = 0;
            }
            if (c != '\n') ++lineLength_;
            shown += c;
        }
        length_ += shown.size();
        return shown;
    }
    // `text` starts at document position `from`.
    QString withoutBreaks(qsizetype from, const QString& text) const {
        QString plain;
        plain.reserve(text.size());
        auto next = std::lower_bound(breaks_.begin(), breaks_.end(), from);
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (next != breaks_.end() && *next == from + i) {
                ++next;
                continue;
            }
            plain += text.at(i);
        }
        return plain;
    }

    std::vector<qsizetype> breaks_; // document positions of the pane's own breaks
    qsizetype length_ = 0;
    qsizetype lineLength_ = 0;
    bool afterReturn_ = false;
};

namespace {
constexpr int runningMinimumHeight = 420;

QPushButton* makeButton(const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setAutoDefault(false);
    return button;
}

} // namespace

CommandSheet::CommandSheet(AppModel* model, PendingCommand command, QWidget* parent,
                           CommandRun::Services services)
    : QDialog(parent), model_(model), command_(std::move(command)), services_(std::move(services)) {
    setWindowTitle(tr("Command"));
    setWindowModality(Qt::WindowModal);
    setFixedWidth(sheetWidth);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);
    column->setSizeConstraint(QLayout::SetNoConstraint);

    title_ = plainLabel({}, this);
    title_->setObjectName("title");
    column->addWidget(title_);

    // The command, what it does, and the notes on rights and preview.
    auto* section = new QVBoxLayout;
    section->setSpacing(6);
    auto* commandBox = new RoundedBox(
        [](const QPalette& palette) {
            QColor fill = foregroundColor(Foreground::quaternary, palette);
            fill.setAlphaF(fill.alphaF() * 0.5f);
            return fill;
        },
        6, this);
    auto* commandLayout = new QVBoxLayout(commandBox);
    commandLayout->setContentsMargins(8, 8, 8, 8);
    auto* commandText = new CommandText(QString::fromStdString(command_.command.command), commandBox);
    commandText->setObjectName("command");
    commandText->setFont(sheetMonospaceFont(font()));
    commandLayout->addWidget(commandText);
    section->addWidget(commandBox);

    explanation_ = plainLabel(QString::fromStdString(command_.command.explanation), this);
    explanation_->setWordWrap(true);
    explanation_->setVisible(!command_.command.explanation.empty());
    section->addWidget(explanation_);

    adminNote_ = new QWidget(this);
    auto* adminRow = new QHBoxLayout(adminNote_);
    adminRow->setContentsMargins(0, 0, 0, 0);
    adminRow->setSpacing(6);
    adminIcon_ = new QLabel(adminNote_);
    adminText_ =
        plainLabel(tr("Runs as administrator. The system asks for your password first."), adminNote_);
    adminText_->setFont(sheetCalloutFont(font()));
    adminText_->setWordWrap(true);
    adminRow->addWidget(adminIcon_, 0, Qt::AlignTop);
    adminRow->addWidget(adminText_, 1);
    adminNote_->setVisible(command_.command.admin.value_or(false));
    section->addWidget(adminNote_);

    if (command_.command.preview) {
        previewNote_ = plainLabel(tr("Preview first with \u201C%1\u201D: it shows what would happen without "
                                     "changing anything.")
                                      .arg(QString::fromStdString(*command_.command.preview)),
                                  this);
        previewNote_->setObjectName("previewNote");
        previewNote_->setFont(sheetCalloutFont(font()));
        previewNote_->setWordWrap(true);
        section->addWidget(previewNote_);
    }
    column->addLayout(section);

    // The output, on a faint rounded pane that takes the height left.
    outputPane_ = new RoundedBox([](const QPalette&) { return QColor(0, 0, 0, 15); }, 6, this);
    auto* paneLayout = new QVBoxLayout(outputPane_);
    paneLayout->setContentsMargins(0, 0, 0, 0);
    outputView_ = new OutputPane(outputPane_);
    outputView_->setObjectName("output");
    outputView_->setReadOnly(true);
    outputView_->setUndoRedoEnabled(false); // output only grows; an undo stack would keep it all
    outputView_->setFrameShape(QFrame::NoFrame);
    outputView_->setTextInteractionFlags(Qt::TextSelectableByMouse); // no caret in a read-only pane
    outputView_->setFont(sheetMonospaceFont(sheetCalloutFont(font())));
    outputView_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    outputView_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    outputView_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    outputView_->document()->setDocumentMargin(8);
    outputView_->viewport()->setAutoFillBackground(false);
    outputView_->setStyleSheet("QPlainTextEdit { background: transparent; }");
    paneLayout->addWidget(outputView_);
    column->addWidget(outputPane_, 1);

    // The status line and the buttons.
    auto* bar = new QHBoxLayout;
    bar->setSpacing(6);
    statusIcon_ = new QLabel(this);
    spinner_ = new IndeterminateBar(this);
    spinner_->setFixedWidth(32);
    spinner_->setBarHeight(4);
    statusLabel_ = plainLabel({}, this);
    statusLabel_->setObjectName("status");
    statusLabel_->setWordWrap(true);
    bar->addWidget(statusIcon_);
    bar->addWidget(spinner_);
    bar->addWidget(statusLabel_, 1);
    bar->addSpacing(8);
    cancelButton_ = makeButton(tr("Cancel"), this);
    previewButton_ = makeButton(tr("Preview"), this);
    runButton_ = makeButton(tr("Run"), this);
    stopButton_ = makeButton(tr("Stop"), this);
    scanAgainButton_ = makeButton(tr("Scan Again"), this);
    doneButton_ = makeButton(tr("Done"), this);
    for (QPushButton* button :
         {cancelButton_, previewButton_, runButton_, stopButton_, scanAgainButton_, doneButton_})
        bar->addWidget(button);
    column->addLayout(bar);

    connect(cancelButton_, &QPushButton::clicked, this, [this] { done(Rejected); });
    connect(previewButton_, &QPushButton::clicked, this, [this] { run(true); });
    connect(runButton_, &QPushButton::clicked, this, [this] { run(false); });
    connect(stopButton_, &QPushButton::clicked, this, &CommandSheet::stop);
    connect(doneButton_, &QPushButton::clicked, this, [this] { done(Accepted); });
    connect(scanAgainButton_, &QPushButton::clicked, this, [this] {
        // The sheet closes first; it may be gone when the scan starts.
        QPointer<AppModel> model = model_;
        done(Accepted);
        if (model && model->lastScanPath()) model->startScan(*model->lastScanPath());
    });
    if (model_) connect(model_, &AppModel::lastScanPathChanged, this, &CommandSheet::refresh);

    restyle();
    refresh();
}

CommandSheet::~CommandSheet() = default;

bool CommandSheet::offersRun() const {
    return status_.kind == Status::Kind::ready || (status_.kind == Status::Kind::finished && status_.preview);
}

QString CommandSheet::titleText() const {
    return offersRun() ? tr("Run this command?") : tr("Command");
}

QString CommandSheet::statusText(const Status& status) {
    switch (status.kind) {
    case Status::Kind::ready:
        return tr("Quillstead runs it in your home folder with your shell's PATH.");
    case Status::Kind::running:
        return status.preview ? tr("Previewing\u2026") : tr("Running\u2026");
    case Status::Kind::finished:
        if (status.code != 0) return tr("Ended with exit code %1.").arg(status.code);
        return status.preview ? tr("Preview finished. Nothing was changed.")
                              : tr("Finished. Scan again to see the space it freed.");
    case Status::Kind::failed:
        return status.failure;
    case Status::Kind::cancelled:
        return tr("Stopped.");
    }
    return {};
}

QString CommandSheet::shownOutput() const {
    return outputView_->shownText();
}

QString CommandSheet::statusText() const {
    return statusText(status_);
}

void CommandSheet::run(bool preview) {
    if (!offersRun()) return;
    const Rule::Command& command = command_.command;
    if (preview && !command.preview) return;
    const std::string text = preview ? *command.preview : command.command;
    setStatus({Status::Kind::running, 0, preview, {}});

    // A second run goes on below the first after a line break.
    if (!output_.text().isEmpty()) appendOutput("\n");
    appendOutput("$ " + QString::fromStdString(text) + "\n");

    CommandRun::Request request;
    request.command = text;
    request.preview = preview;
    request.administrator = !preview && command.admin.value_or(false);
    request.prompt = tr("Quillstead needs administrator rights to run \u201C%1\u201D.")
                         .arg(QString::fromStdString(text))
                         .toStdString();
    run_ = std::make_unique<CommandRun>(services_, std::move(request));
    connect(run_.get(), &CommandRun::output, this, &CommandSheet::appendOutput);
    connect(run_.get(), &CommandRun::ended, this,
            [this, preview](CommandRun::End end, int32_t code, const QString& failure) {
                finishRun(end, code, failure, preview);
            });
    run_->start();
}

void CommandSheet::stop() {
    if (run_ && status_.kind == Status::Kind::running) run_->stop();
}

void CommandSheet::finishRun(CommandRun::End end, int32_t code, const QString& failure, bool preview) {
    switch (end) {
    case CommandRun::End::exited:
        setStatus({Status::Kind::finished, code, preview, {}});
        break;
    case CommandRun::End::cancelled:
        setStatus({Status::Kind::cancelled, 0, false, {}});
        break;
    case CommandRun::End::failed:
        setStatus({Status::Kind::failed, 0, false, failure});
        break;
    }
}

void CommandSheet::appendOutput(const QString& chunk) {
    switch (output_.append(chunk)) {
    case CommandOutput::Change::none:
        return;
    // Only the new text goes into the view; its own cursor and selection stay.
    case CommandOutput::Change::appended:
        outputView_->appendText(chunk);
        break;
    case CommandOutput::Change::replaced:
        outputView_->replaceText(output_.text());
        break;
    }
    QScrollBar* scroll = outputView_->verticalScrollBar();
    scroll->setValue(scroll->maximum());
}

void CommandSheet::setStatus(Status status) {
    if (status == status_) return;
    status_ = std::move(status);
    refresh();
}

void CommandSheet::refresh() {
    const bool ready = status_.kind == Status::Kind::ready;
    const bool running = status_.kind == Status::Kind::running;
    const bool ended = !offersRun() && !running;
    title_->setText(titleText());
    if (previewNote_) previewNote_->setVisible(ready);
    outputPane_->setVisible(!ready);

    statusLabel_->setText(statusText());
    statusLabel_->setToolTip(status_.kind == Status::Kind::failed ? status_.failure : QString());
    spinner_->setVisible(running);
    restyle();

    const bool lastScan = model_ && model_->lastScanPath();
    cancelButton_->setVisible(offersRun());
    previewButton_->setVisible(offersRun() && command_.command.preview);
    runButton_->setVisible(offersRun());
    stopButton_->setVisible(running);
    scanAgainButton_->setVisible(ended && lastScan);
    doneButton_->setVisible(ended);
    runButton_->setDefault(offersRun());
    doneButton_->setDefault(ended);

    // Ready takes the height of its content; after that the output gets room.
    if (ready) {
        QLayout* column = layout();
        column->activate();
        setFixedHeight(column->hasHeightForWidth() ? column->totalHeightForWidth(sheetWidth)
                                                   : column->totalSizeHint().height());
    } else {
        setMinimumHeight(runningMinimumHeight);
        setMaximumHeight(QWIDGETSIZE_MAX);
        if (height() < runningMinimumHeight) resize(width(), runningMinimumHeight);
    }
}

void CommandSheet::restyle() {
    const QPalette& colors = palette();
    const QColor secondary = foregroundColor(Foreground::secondary, colors);
    const QColor orange = namedColor(NamedColor::orange, colors);
    title_->setFont(sheetTitleFont(font()));
    setTextColor(explanation_, secondary);
    if (previewNote_) setTextColor(previewNote_, secondary);
    setTextColor(adminText_, orange);
    setSymbol(adminIcon_, "lock", orange);
    spinner_->setColor(secondary);

    QString symbol;
    QColor color = secondary;
    switch (status_.kind) {
    case Status::Kind::ready:
    case Status::Kind::running:
        break;
    case Status::Kind::finished:
        if (status_.code != 0) {
            symbol = "exclamationmark.triangle.fill";
            color = orange;
        } else if (status_.preview) {
            symbol = "eye";
        } else {
            symbol = "checkmark.circle.fill";
            color = namedColor(NamedColor::green, colors);
        }
        break;
    case Status::Kind::failed:
        symbol = "xmark.circle.fill";
        color = namedColor(NamedColor::red, colors);
        break;
    case Status::Kind::cancelled:
        symbol = "stop.circle";
        break;
    }
    statusIcon_->setVisible(!symbol.isEmpty());
    if (!symbol.isEmpty()) setSymbol(statusIcon_, symbol, color);
    setTextColor(statusLabel_, color);
    statusLabel_->setFont(status_.kind == Status::Kind::ready ? sheetCalloutFont(font()) : font());
    // A failure's text shows at most two lines.
    statusLabel_->setMaximumHeight(status_.kind == Status::Kind::failed
                                       ? statusLabel_->fontMetrics().lineSpacing() * 2
                                       : QWIDGETSIZE_MAX);
}

void CommandSheet::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange) restyle();
}

void CommandSheet::reject() {
    // Escape is the Cancel button's key; while a run goes or after it nothing answers it.
    if (offersRun()) done(Rejected);
}

void CommandSheet::closeEvent(QCloseEvent* event) {
    // The close box always closes; a run under way stops as with Stop.
    if (isVisible()) done(Rejected);
    event->accept();
}

void CommandSheet::done(int result) {
    if (closing_) return;
    closing_ = true;
    if (run_) run_->stop();
    QPointer<AppModel> model = model_;
    const QUuid id = command_.id;
    QPointer<CommandSheet> self(this);
    QDialog::done(result);
    // Hidden first: whoever watches the field may close the sheet again.
    if (model && model->commandToRun() && model->commandToRun()->id == id)
        model->setCommandToRun(std::nullopt);
    if (self) closing_ = false;
}

} // namespace quill

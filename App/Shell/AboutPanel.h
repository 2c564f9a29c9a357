#pragma once

#include <QDialog>
#include <QString>
#include <QUrl>
#include <functional>

namespace quill {

// The credits of the About panel, in reading order.
struct AboutCredits {
    QString firstLine; // ends the first paragraph (a line break follows)
    QString lead;      // "... buy me a coffee at" and a space
    QString linkText;  // the donation page as host and path
    QUrl link;
    QString end; // "."
};
AboutCredits aboutCredits();

// The About window: the icon, name and version, and the credits with the donation link.
class AboutPanel : public QDialog {
    Q_OBJECT

  public:
    // `openAddress` hands the link to the desktop.
    AboutPanel(std::function<void(const QUrl&)> openAddress, QWidget* parent = nullptr);
};

} // namespace quill

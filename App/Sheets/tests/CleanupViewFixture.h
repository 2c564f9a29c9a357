#pragma once

#include "App/Model/CleanupRun.h"
#include "App/Model/Settings.h"
#include "App/Model/tests/CleanupRunFixture.h"
#include "App/Model/tests/ModelFixture.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QString>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace quill::testing {

// A scanned home with a cache that may be deleted (.npm/_cacache), two caches to check first
// (.m2/repository with advice, .cache/whisper without), loose files and a folder; removals go
// to a fake remover and the log to a file of the test.
class CleanupSheetFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        resetSettings();
        appSettings().setValue("minimumRecommendationSize", qlonglong(0));
        home.write(".npm/_cacache/index", std::string(20'000, 'n'));
        home.write(".m2/repository/lib.jar", std::string(30'000, 'j'));
        home.write(".cache/whisper/model.bin", std::string(40'000, 'w'));
        for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt", "e.txt"})
            home.write(std::string("work/") + name, std::string(5'000, 'x'));
        home.write("work/folder/inner.txt", "x");
        model = std::make_unique<AppModel>(testServices(home.path(), desktop));
        ASSERT_TRUE(scanAndAnalyse(*model, home.path()));
        remover = std::make_shared<FakeRemover>();
        model->cleanupRun().setServices({remover, ActionLog(logPath)});
    }
    NodeId at(const std::string& relative) const { return nodeAt(*model, home / relative); }
    void collect(std::initializer_list<const char*> relatives) {
        for (const char* relative : relatives)
            model->addToBasket({at(relative)});
    }
    const CleanupItem& itemAt(const std::string& relative) const {
        for (const CleanupItem& item : model->basket())
            if (item.path == home / relative) return item;
        throw std::runtime_error("not collected: " + relative);
    }
    static std::vector<QString> shownButtons(QWidget& widget) {
        std::vector<QString> shown;
        for (QPushButton* button : widget.findChildren<QPushButton*>())
            if (button->isVisibleTo(&widget)) shown.push_back(button->text());
        return shown;
    }
    static QPushButton* button(QWidget& widget, const QString& text) {
        for (QPushButton* found : widget.findChildren<QPushButton*>())
            if (found->text() == text && found->isVisibleTo(&widget)) return found;
        return nullptr;
    }
    std::vector<std::string> basketNames() const {
        std::vector<std::string> names;
        for (const CleanupItem& item : model->basket())
            names.push_back(item.path.substr(home.path().size() + 1));
        return names;
    }

    TempDir home;
    TempDir state;
    std::string logPath = state / "Cleanup.log";
    std::shared_ptr<RecordingDesktop> desktop = std::make_shared<RecordingDesktop>();
    std::unique_ptr<AppModel> model;
    std::shared_ptr<FakeRemover> remover;
};

} // namespace quill::testing

#pragma once
// The window of the user's guide, "users_guide.htm" of the current directory.

#include <memory>

#include <QWidget>

class Ui_GuideView;

class GuideView : public QWidget {
public:
    // Loads the guide and shows itself; a missing guide gives an empty page and no message.
    explicit GuideView(QWidget* parent = nullptr);
    ~GuideView() override;

private:
    std::unique_ptr<Ui_GuideView> ui;
};

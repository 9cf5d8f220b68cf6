#pragma once
// The window of the user's guide, "users_guide.htm" of the current directory.

#include <QWidget>

#include "ui_guideview.h"

class GuideView : public QWidget, public Ui_GuideView {
public:
    // Loads the guide and shows itself; a missing guide gives an empty page and no message.
    explicit GuideView(QWidget* parent = nullptr);
    ~GuideView() override;
};

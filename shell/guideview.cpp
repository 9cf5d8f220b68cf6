#include "guideview.h"

#include <QTextBrowser>
#include <QUrl>

#include "ui_guideview.h"

GuideView::GuideView(QWidget* parent) : QWidget(parent), ui(std::make_unique<Ui_GuideView>()) {
    ui->setupUi(this);
    resize(size().expandedTo(minimumSizeHint()));
    ui->textBrowser->setSource(QUrl(QStringLiteral("users_guide.htm")));
    show();
}

GuideView::~GuideView() = default;

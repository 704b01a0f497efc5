/*
 * Builds a settings page once, in its constructor, as a stack of form sections. The page itself
 * connects no signals, so its own texts stay as they were at construction. Whatever changes while
 * it is open is drawn by the embedded AppUpdateSettingsView, which receives the updater and the
 * URL opener.
 */
#include "views/Settings/AboutSettingsView.h"

#include "logic/utilities/AppIdentity.h"
#include "models/Localizable.h"
#include "platform/SystemWords.h"
#include "services/UpdateService/UpdateService.h"
#include "views/Settings/AppUpdateSettingsView.h"
#include "views/Settings/SettingsForm.h"
#include "views/design/Components.h"
#include "views/design/Icons.h"
#include "views/design/Tokens.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

using namespace SettingsForm;

AboutSettingsView::AboutSettingsView(UpdateService& updater, std::function<bool(const QUrl&)> openURL,
                                     QWidget* parent)
    : QWidget(parent)
{
    auto* form = Form::filling(this);

    QVBoxLayout* identity = form->addSection({});
    auto* row = Design::row(14);
    const QPixmap icon = appIcon();
    // Without an icon no label is added, so the texts start at the row's left edge. A smaller icon
    // is enlarged to fit: 32x32 becomes 64x64.
    if (!icon.isNull()) {
        auto* image = new QLabel;
        image->setObjectName(QStringLiteral("about.icon"));
        image->setPixmap(icon.scaled(64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        row->addWidget(image);
    }
    auto* texts = Design::column(4);
    auto* name = new QLabel(AppIdentity::name());
    // QLabel would otherwise detect markup in the name and render it as rich text.
    name->setTextFormat(Qt::PlainText);
    name->setFont(Design::font(22, QFont::Bold));
    texts->addWidget(name);
    auto* version = new SecondaryLabel(
        Localizable::tr("Version %@").replace(QStringLiteral("%@"), UpdateService::installedVersion()));
    version->setObjectName(QStringLiteral("about.version"));
    texts->addWidget(version);
    texts->addWidget(caption(SystemWords::tr("Free, open-source macOS app manager.")));
    row->addLayout(texts, 1);
    identity->addLayout(row);

    // Tested only here: a manifest address that appears later adds no section to an open page.
    if (updater.manifestURL()) {
        QVBoxLayout* updates = form->addSection(Localizable::tr("Updates"));
        // The opener is moved away here, so code below must not call openURL.
        auto* section = new AppUpdateSettingsView(updater, std::move(openURL));
        section->setObjectName(QStringLiteral("about.updates"));
        updates->addWidget(section);
    }

    QVBoxLayout* licence = form->addSection({});
    auto* line = new SecondaryLabel(AppIdentity::licenceLine());
    line->setObjectName(QStringLiteral("about.licence"));
    licence->addWidget(line);
    form->finish();
}

QPixmap AboutSettingsView::appIcon()
{
    return Design::Icons::program().pixmap(64, 64);
}

/*
 * Collects the texts a window shows, as one list without repeats. visibleTexts walks the window
 * and its visible descendants and reads each widget twice: addOwnTexts asks it for the strings it
 * holds, and paintedTexts renders it onto a device whose engine keeps the strings drawn. The two
 * overlap on purpose, since neither alone covers both custom painting and texts that are wrapped
 * or scrolled away. The raw strings gather in one list, and whitespace and duplicates are dealt
 * with only at the end.
 */
#include "views/gallery/Gallery.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QGraphicsEffect>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTextDocumentFragment>
#include <QTextEdit>

namespace Gallery {

namespace {

// A paint engine that keeps the text of every text item drawn on it and
// draws nothing: what a widget paints itself (delegates, custom rows,
// badges) is read from its painting.
class TextRecordingEngine : public QPaintEngine {
public:
    // Claiming all features keeps QPainter from emulating missing ones, which could turn text into
    // paths or pictures before it gets here.
    TextRecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}

    // QPainter refuses to start on a device whose engine returns false here.
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    // Pen, clip and transform are ignored, so a text item that arrives is recorded even if it
    // would be clipped away.
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawPath(const QPainterPath&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawPolygon(const QPoint*, int, PolygonDrawMode) override {}
    void drawRects(const QRectF*, int) override {}
    void drawRects(const QRect*, int) override {}
    void drawLines(const QLineF*, int) override {}
    void drawLines(const QLine*, int) override {}
    void drawEllipse(const QRectF&) override {}
    void drawEllipse(const QRect&) override {}
    void drawPoints(const QPointF*, int) override {}
    void drawPoints(const QPoint*, int) override {}
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
    void drawTiledPixmap(const QRectF&, const QPixmap&, const QPointF&) override {}
    // One drawn string can arrive as several items, for instance one for each line or font.
    void drawTextItem(const QPointF&, const QTextItem& item) override { texts << item.text(); }
    Type type() const override { return QPaintEngine::User; }

    QStringList texts;
};

class TextRecordingDevice : public QPaintDevice {
public:
    explicit TextRecordingDevice(QSize size) : size_(size) {}
    ~TextRecordingDevice() override = default;

    QPaintEngine* paintEngine() const override { return &engine_; }
    QStringList texts() const { return engine_.texts; }

protected:
    // Describes a 96 dpi screen with a pixel ratio of 1, so layout does not depend on the real
    // display. Millimetres are pixels * 25.4 / 96, kept in integers as 254 / 960: a width of 100
    // gives 26.
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return size_.width();
        case PdmHeight:
            return size_.height();
        case PdmWidthMM:
            return size_.width() * 254 / 960;
        case PdmHeightMM:
            return size_.height() * 254 / 960;
        case PdmNumColors:
            return 0x7fffffff;
        case PdmDepth:
            return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return static_cast<int>(devicePixelRatioFScale());
        }
        return 0;
    }

private:
    QSize size_;
    // Mutable because paintEngine() is const but has to hand out a writable engine.
    mutable TextRecordingEngine engine_;
};

// What the widget paints itself, without its children (they are read on
// their own) and without its graphics effect (which would paint it into a
// picture first).
QStringList paintedTexts(QWidget& widget)
{
    QGraphicsEffect* effect = widget.graphicsEffect();
    // Remembered so that an effect that was already off is not switched on afterwards.
    const bool effectOn = effect && effect->isEnabled();
    if (effectOn)
        effect->setEnabled(false);
    // An empty widget still gets a device of at least one pixel each way: 0 x 20 becomes 1 x 20.
    TextRecordingDevice device(widget.size().expandedTo(QSize(1, 1)));
    // The empty flags matter: render() draws children by default, and their texts would then be
    // recorded here too.
    widget.render(&device, QPoint(), QRegion(), QWidget::RenderFlags());
    if (effectOn)
        effect->setEnabled(true);
    return device.texts();
}

// Strips markup where a label would interpret it: "<b>Save</b>" gives "Save" as rich text, but
// keeps its tags as plain text.
QString plain(const QString& text, Qt::TextFormat format)
{
    if (format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(text)))
        return QTextDocumentFragment::fromHtml(text).toPlainText();
    return text;
}

// The texts of every item (and of the headers) of a view's model, also those
// scrolled out of view or below a closed branch.
void addModelTexts(const QAbstractItemView& view, QStringList& texts)
{
    const QAbstractItemModel* model = view.model();
    if (!model)
        return;
    // A std::function, because the lambda has to call itself by name.
    std::function<void(const QModelIndex&)> addRows = [&](const QModelIndex& parent) {
        for (int row = 0; row < model->rowCount(parent); ++row) {
            for (int column = 0; column < model->columnCount(parent); ++column) {
                const QModelIndex index = model->index(row, column, parent);
                texts << index.data(Qt::DisplayRole).toString();
                // Children hang on column 0 by Qt convention, so descending there alone reads a
                // branch once. The order is depth first: a row's first cell, then its children,
                // then its other cells.
                if (column == 0 && model->hasChildren(index))
                    addRows(index);
            }
        }
    };
    addRows(QModelIndex());
}

void addHeaderTexts(const QHeaderView& header, QStringList& texts)
{
    const QAbstractItemModel* model = header.model();
    if (!model)
        return;
    const int count = header.orientation() == Qt::Horizontal ? model->columnCount() : model->rowCount();
    for (int section = 0; section < count; ++section)
        if (!header.isSectionHidden(section))
            texts << model->headerData(section, header.orientation(), Qt::DisplayRole).toString();
}

// The texts a widget holds as properties: a text that wraps over lines is
// read whole here, where its painting gives it a line at a time.
void addOwnTexts(const QWidget& widget, QStringList& texts)
{
    // Order matters in this chain: QHeaderView derives from QAbstractItemView, so it must be
    // tested first or a header would be read as a table of items.
    if (const auto* label = qobject_cast<const QLabel*>(&widget))
        texts << plain(label->text(), label->textFormat());
    else if (const auto* button = qobject_cast<const QAbstractButton*>(&widget))
        texts << button->text();
    else if (const auto* edit = qobject_cast<const QLineEdit*>(&widget))
        texts << edit->text() << edit->placeholderText();
    else if (const auto* text = qobject_cast<const QTextEdit*>(&widget))
        texts << text->toPlainText() << text->placeholderText();
    else if (const auto* plainText = qobject_cast<const QPlainTextEdit*>(&widget))
        texts << plainText->toPlainText() << plainText->placeholderText();
    else if (const auto* combo = qobject_cast<const QComboBox*>(&widget)) {
        for (int i = 0; i < combo->count(); ++i)
            texts << combo->itemText(i);
        // Null unless the combo box is editable.
        if (const QLineEdit* comboEdit = combo->lineEdit())
            texts << comboEdit->placeholderText();
        texts << combo->placeholderText();
    } else if (const auto* tabs = qobject_cast<const QTabBar*>(&widget)) {
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->isTabVisible(i))
                texts << tabs->tabText(i);
    } else if (const auto* group = qobject_cast<const QGroupBox*>(&widget))
        texts << group->title();
    else if (const auto* header = qobject_cast<const QHeaderView*>(&widget))
        addHeaderTexts(*header, texts);
    else if (const auto* view = qobject_cast<const QAbstractItemView*>(&widget))
        addModelTexts(*view, texts);
    else if (const auto* bar = qobject_cast<const QMenuBar*>(&widget)) {
        // The menu titles, and what the menus hold once opened.
        std::function<void(const QList<QAction*>&)> addActions = [&](const QList<QAction*>& actions) {
            for (const QAction* action : actions) {
                // Skipping comes before the descent, so a hidden entry also leaves out its whole
                // submenu.
                if (!action->isVisible() || action->isSeparator())
                    continue;
                texts << action->text();
                if (const QMenu* menu = action->menu())
                    addActions(menu->actions());
            }
        };
        addActions(bar->actions());
    }
}

}  // namespace

// The window must be top-level and already shown: otherwise the checks in the loop reject every
// widget and the list comes back empty.
QStringList visibleTexts(const QWidget& window)
{
    QStringList texts;
    // findChildren searches all levels but leaves out the window itself, hence the prepend. The
    // cast is needed because rendering and switching effects take a non-const widget.
    QList<QWidget*> widgets = window.findChildren<QWidget*>();
    widgets.prepend(const_cast<QWidget*>(&window));
    for (QWidget* widget : widgets) {
        // isVisible() is also false under a hidden parent. The window() test drops dialogs and
        // popups that are children here but windows of their own.
        if (!widget->isVisible() || widget->window() != &window)
            continue;
        addOwnTexts(*widget, texts);
        texts << paintedTexts(*widget);
    }
    QStringList shown;
    for (QString& text : texts) {
        // Folding line breaks and runs of spaces to single spaces lets a held text match its
        // painted form, so the duplicate is dropped below. First-seen order is kept.
        text = text.simplified();
        if (!text.isEmpty() && !shown.contains(text))
            shown << text;
    }
    return shown;
}

}  // namespace Gallery

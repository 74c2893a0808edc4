#pragma once
// The header strip of a file list: one section per shown column, with a
// caption, a fixed width and an optional sort image; clicks report the
// section. Owner-drawn sections (the glass look) go through a callback.
#include <QColor>
#include <QPixmap>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

namespace kelnor {

class THeaderSection {
public:
    enum Style { hsText, hsOwnerDraw };
    QString Text;
    int Width = 50;
    int ImageIndex = -1; // -1: no image
    Style SectionStyle = hsText;
    int Left = 0; // kept by the header
    int Right() const { return Left + Width; }
};

class THeaderControl : public QWidget {
    Q_OBJECT
public:
    explicit THeaderControl(QWidget* parent);
    ~THeaderControl() override;

    int Count() const { return static_cast<int>(sections_.size()); }
    THeaderSection* Section(int index) const { return sections_.at(static_cast<size_t>(index)).get(); }
    int IndexOf(const THeaderSection* section) const;
    // Adds a section at the end; the header owns it.
    THeaderSection* Add();
    // Moves a section to index.
    void Move(THeaderSection* section, int index);
    void Delete(THeaderSection* section);
    // Recomputes the section edges and repaints.
    void Relayout();
    // Updates between BeginUpdate and EndUpdate are laid out once at the end.
    void BeginUpdate() { ++updating_; }
    void EndUpdate();

    // Sort images; the header shares them, the view builds them.
    void SetImages(std::vector<QPixmap> images);
    const std::vector<QPixmap>& Images() const { return images_; }
    bool HasImages() const { return !images_.empty(); }

    std::function<void(THeaderControl*, THeaderSection*)> OnSectionClick;
    std::function<void(THeaderControl*, QPainter&, THeaderSection*, const QRect&, bool)> OnDrawSection;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    std::vector<std::unique_ptr<THeaderSection>> sections_;
    std::vector<QPixmap> images_;
    int updating_ = 0;
};

} // namespace kelnor

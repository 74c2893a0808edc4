// What a listing's traits show (the colour pair and the mode, owner and group
// columns), columns, captions, sorting by header clicks, the glass header's
// switch (its sections are drawn in FileListViewPaint.cpp).
#include "filelist/FileListView.h"

#include "filelist/core/GetIconInfoThread.h"
#include "filelist/core/GetMetaInfoThread.h"

namespace kelnor {

// Every trait is stored, but colours and columns are redone only when Colors, OnDisk or
// ModeColumns differ, the only fields whose change shows on screen.
void TFileListView::SetListingTraits(const ListingTraits& traits)
{
    // Only the colours and the columns are shown of the traits.
    const bool same = traits.Colors == traits_.Colors && traits.OnDisk == traits_.OnDisk
                      && traits.ModeColumns == traits_.ModeColumns;
    traits_ = traits;
    if (same) return;
    // Line and back follow the source; a disabled view keeps showing the local pair.
    const bool enabled = isEnabled();
    cur_.line = enabled ? SourceLine() : colorLine_;
    cur_.back = enabled ? SourceBack() : colorBack_;
    SyncOpaquePaint();
    // Zeroing viewFields_ first gets past the equal-value return in SetViewFields, so the same
    // bits are applied again and the machine, char, mode, owner and group columns appear or go by
    // the new OnDisk and ModeColumns.
    const int fields = viewFields_;
    viewFields_ = 0;
    SetViewFields(fields);
    // The header look is applied again so that every section, those just added included, has the
    // style and draw handler that glass_ calls for.
    if (glass_) EnableGlassHeader(glassBackColor_, glassFontColor_);
    else DisableGlassHeader();
}

// A new section is moved to position before, so shown columns keep the fixed order SetViewFields
// visits them in. A hidden one is deleted and its pointer nulled, so the section accessors return
// null for it. An already shown section is left as it is, caption included.
void TFileListView::SetColumn(THeaderSection*& section, bool show, const QString& caption, int before)
{
    if (show && !section) {
        section = header_->Add();
        header_->Move(section, before);
        section->Text = caption;
        section->SectionStyle = glass_ ? THeaderSection::hsOwnerDraw : THeaderSection::hsText;
    } else if (!show && section) {
        header_->Delete(section);
        section = nullptr;
    }
}

void TFileListView::SetViewFields(int fields)
{
    // viewFields_ keeps the requested bits even when the traits hide a column, so a later traits
    // change can bring that column back.
    if (fields == viewFields_) return;
    viewFields_ = fields;
    header_->BeginUpdate();
    // The catch ends the update before rethrowing, so a throwing Add, Move or Delete does not
    // leave the header between BeginUpdate and EndUpdate.
    try {
        int before = 0;
        auto visit = [&](THeaderSection*& s, int bit, bool kindOk, const QString& caption) {
            SetColumn(s, (fields & bit) && kindOk, caption, before);
            // before counts only the columns shown so far; e.g. with Size hidden, Date goes in at
            // position 1, right after Name.
            if (s) ++before;
        };
        visit(secName_, vfName, true, capName_);
        visit(secSize_, vfSize, true, capSize_);
        visit(secDate_, vfDate, true, capDate_);
        // The executable-metadata columns need a source with OnDisk, and the mode, owner and group
        // columns need one with ModeColumns.
        visit(secMachine_, vfPEMachine, traits_.OnDisk, capMachine_);
        visit(secChar_, vfPEChar, traits_.OnDisk, capChar_);
        visit(secMode_, vfMode, traits_.ModeColumns, capMode_);
        visit(secOwner_, vfOwner, traits_.ModeColumns, capOwner_);
        visit(secGroup_, vfGroup, traits_.ModeColumns, capGroup_);
    } catch (...) {
        header_->EndUpdate();
        throw;
    }
    header_->EndUpdate();
    Resize();
    viewport()->update();
}

// Each setter keeps the caption even while its column is hidden, so SetColumn has it when the
// column appears; only a shown section is relabelled.
#define VESK2_CAPTION_SETTER(Name, field, section)                                                                 \
    void TFileListView::Set##Name(const QString& text)                                                             \
    {                                                                                                              \
        if (field == text) return;                                                                                 \
        field = text;                                                                                              \
        if (section) {                                                                                             \
            section->Text = text;                                                                                  \
            header_->update();                                                                                     \
        }                                                                                                          \
    }
VESK2_CAPTION_SETTER(HeaderNameFName, capName_, secName_)
VESK2_CAPTION_SETTER(HeaderNameFSize, capSize_, secSize_)
VESK2_CAPTION_SETTER(HeaderNameFDate, capDate_, secDate_)
VESK2_CAPTION_SETTER(HeaderNameMetaMachine, capMachine_, secMachine_)
VESK2_CAPTION_SETTER(HeaderNameMetaChar, capChar_, secChar_)
VESK2_CAPTION_SETTER(HeaderNameFMode, capMode_, secMode_)
VESK2_CAPTION_SETTER(HeaderNameFOwnerName, capOwner_, secOwner_)
VESK2_CAPTION_SETTER(HeaderNameFGroupName, capGroup_, secGroup_)
#undef VESK2_CAPTION_SETTER

void TFileListView::HeaderSectionClick(THeaderControl*, THeaderSection* section)
{
    ClearJobs();
    // Each table is indexed by the current sort's value and gives the sort that a click on its
    // column sets. Entries 0 to 4 of nameNext hold fstNameSmall, fstNameBig, fstExtSmall,
    // fstExtBig and fstNone, and every later entry holds fstNameSmall.
    static constexpr FileSortType nameNext[] = {fstNameSmall, fstNameBig, fstExtSmall, fstExtBig, fstNone,
                                                fstNameSmall, fstNameSmall, fstNameSmall, fstNameSmall};
    static constexpr FileSortType sizeNext[] = {fstSizeSmall, fstSizeSmall, fstSizeSmall, fstSizeSmall, fstSizeSmall,
                                                fstSizeBig,   fstNone,      fstSizeSmall, fstSizeSmall};
    static constexpr FileSortType dateNext[] = {fstDateSmall, fstDateSmall, fstDateSmall, fstDateSmall, fstDateSmall,
                                                fstDateSmall, fstDateSmall, fstDateBig,   fstNone};
    const int current = static_cast<int>(sorted_);
    // The range check keeps current inside the nine-entry tables. A click on any other section
    // changes nothing.
    if (section == nullptr || current < 0 || current > fstDateBig) return;
    if (section == secName_) SetSorted(nameNext[current]);
    else if (section == secSize_) SetSorted(sizeNext[current]);
    else if (section == secDate_) SetSorted(dateNext[current]);
}

void TFileListView::SetSorted(FileSortType kind)
{
    if (kind == sorted_) return;
    // Both jobs are taken back before order_ is re-sorted.
    ClearJobs();
    // The cursor's name and page row are read before the sort. The clamp keeps a cursor past the
    // end on the last entry.
    const QString name = order_.empty() ? QString() : GetFileName(std::clamp(cursor_, 0, GetCount() - 1));
    const int oldCursor = cursor_;
    const int row = GetCursorRow();
    sorted_ = kind;
    // Only the pointers in order_ are sorted, and entries_ keeps its listing order.
    SortDisplayOrder(order_, kind);

    THeaderSection* chosen = secName_;
    int image = 0;
    switch (kind) {
    case fstNone: chosen = secName_; image = 0; break;
    case fstNameSmall: chosen = secName_; image = 1; break;
    case fstNameBig: chosen = secName_; image = 2; break;
    case fstExtSmall: chosen = secName_; image = 3; break;
    case fstExtBig: chosen = secName_; image = 4; break;
    case fstSizeSmall: chosen = secSize_; image = 1; break;
    case fstSizeBig: chosen = secSize_; image = 2; break;
    case fstDateSmall: chosen = secDate_; image = 1; break;
    case fstDateBig: chosen = secDate_; image = 2; break;
    }
    // The chosen section gets its image index. Every other section whose index is zero or above is
    // set back to 0, and sections with a negative index keep it.
    for (int i = 0; i < header_->Count(); ++i) {
        THeaderSection* s = header_->Section(i);
        if (s == chosen) s->ImageIndex = image;
        else if (s->ImageIndex >= 0) s->ImageIndex = 0;
    }
    header_->update();
    // The cursor index may point at another entry now; the name puts it back.
    SetCursorByName(name, static_cast<unsigned>(std::max(oldCursor, 0)), static_cast<unsigned>(row));
    viewport()->update();
}

void TFileListView::EnableGlassHeader(const QColor& back, const QColor& font)
{
    // The colours are kept so SetListingTraits can apply the glass look again after it rebuilds
    // the columns. glass_ is set last, and SetColumn reads it to style sections added later.
    glassBackColor_ = back;
    glassFontColor_ = font;
    for (int i = 0; i < header_->Count(); ++i) header_->Section(i)->SectionStyle = THeaderSection::hsOwnerDraw;
    header_->OnDrawSection = [this](THeaderControl* h, QPainter& p, THeaderSection* s, const QRect& r, bool pressed) {
        DrawGlassSection(h, p, s, r, pressed);
    };
    header_->update();
    glass_ = true;
}

void TFileListView::DisableGlassHeader()
{
    // Every section goes back to plain text and the draw handler is dropped.
    for (int i = 0; i < header_->Count(); ++i) header_->Section(i)->SectionStyle = THeaderSection::hsText;
    header_->OnDrawSection = nullptr;
    header_->update();
    glass_ = false;
}

} // namespace kelnor

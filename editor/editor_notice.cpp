/*
 * Holds one message for a limited time and draws it right-aligned. show replaces the text and
 * rearms the clock, visible starts the clock on its first call and empties the text once the time
 * is up, and draw fits the line again only when the text, the room or the font differs from the
 * last draw.
 */
#include "editor/editor_notice.h"

#include <algorithm>

#include "bitmap_font/bitmap_font.h"
#include "bitmap_font/text_batch.h"
#include "editor/editor_layout.h"

namespace kelm {

void EditorNotice::show(std::string line, Kind how) {
    text = std::move(line);
    kind = how;
    started = false;
}

bool EditorNotice::visible(std::uint32_t now) {
    if (text.empty()) return false;
    if (!started) {
        started = true;
        since = now;
    }
    // The unsigned difference stays right when the tick counter wraps past zero between `since`
    // and `now`.
    if (now - since < kShownMs) return true;
    text.clear();
    return false;
}

std::string EditorNotice::fitted(const BitmapFont& font, int room) const {
    if (font.textWidth(text.c_str()) <= room) return text;
    std::string cut = text;
    while (!cut.empty() && font.textWidth((cut + "...").c_str()) > room) cut.pop_back();
    return cut + "...";
}

void EditorNotice::draw(const BitmapFont& font, const TextViewport& view, float y, TextBatch& texts) {
    const int viewportWidth = view.width;
    const float width = static_cast<float>(std::max(viewportWidth, 1));
    const int margin = static_cast<int>(layout::kNoticeMargin * width + 0.5f);
    const int room = viewportWidth - 2 * margin;
    if (room != fittedRoom_ || &font != fittedFont_ || text != fittedFrom_) {
        fittedLine_ = fitted(font, room);
        fittedFrom_ = text;
        fittedRoom_ = room;
        fittedFont_ = &font;
        // The max matters when even the cut line is wider than its room: it then starts at the
        // left margin, not before it.
        fittedX_ = std::max(layout::kNoticeMargin, 1.0f - layout::kNoticeMargin -
                                                       static_cast<float>(font.textWidth(fittedLine_.c_str())) / width);
    }
    if (kind == Kind::Failed)
        texts.add(font, view, fittedX_, y, 1.0f, 0.35f, 0.3f, 1.0f, fittedLine_.c_str());
    else
        texts.add(font, view, fittedX_, y, 0.6f, 1.0f, 0.6f, 1.0f, fittedLine_.c_str());
}

}  // namespace kelm

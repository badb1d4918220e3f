#pragma once
// A titled drop-down panel of named rows in the editor's unit square: it opens
// while the mouse is on its title and stays open while the mouse is over it.
// A row with id -1 is a separator: drawn, never selected.
#include <cstdint>
#include <string>
#include <vector>

namespace kelm {

class BitmapFont;
class TextBatch;
struct TextViewport;

struct EditorListItem {
    std::string name;
    int id = -1;
};

struct EditorList {
    void addItem(int id, const std::string& name);
    // Shows only the rows whose names hold `text` (any letter case), and no
    // separators, while it is not empty.
    void setFilter(const std::string& text);
    const std::string& filter() const { return filter_; }
    // The rows shown, top to bottom.
    std::size_t shownCount() const { return shown_.size(); }
    const EditorListItem& shownItem(std::size_t row) const { return items[shown_[row]]; }
    // Stores the position (title baseline) and width, then draws when a
    // picture is wanted; a null font leaves out the texts.
    void place(float atX, float atY, float atWidth);
    // The texts go through `texts` (empty before and after) placed in `view`.
    void draw(const BitmapFont* font, const char* title, int highlightedId, float atX, float atY, float atWidth,
              TextBatch& texts, const TextViewport& view);
    int itemAt(float mx, float my) const;
    void mouseMoved(float mx, float my);
    void toggleSecondHighlight(int id) { secondId = secondId == id ? -1 : id; }

    // How far the background reaches below the title's baseline when open.
    float openDepth() const;

    std::vector<EditorListItem> items;
    // A row's height, and how far the title's background reaches above its
    // baseline (the table's, unless the layout asks for more room).
    float rowHeight = 1.0f / 50.0f;
    float above = 0.025f;
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    bool open = false;
    int hoverId = -1;
    int secondId = -1;

private:
    void refilter();
    std::string filter_;
    std::vector<std::size_t> shown_;
};

}  // namespace kelm

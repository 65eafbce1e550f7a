// CProgressCtrlX: a progress bar with a multi-colour gradient, a snake mode
// (a piece of bar that runs along and turns at the ends), a rubber bar (the
// gradient squeezed into the filled part), reverse direction, and a text of
// the position or percentage, drawn in one colour over the bar and another
// over the background, or tied to the bar's end.
//
// The behaviour is set by style bits, beside the standard vertical bit:
// show percent 0x100, show position 0x200 (together the text-format field),
// tied text 0x1000, rubber bar 0x2000, reverse 0x4000, snake 0x8000.
// Positions are whole numbers within the range; the standard operations
// (SetPos, OffsetPos, StepIt) keep the position inside it, and StepIt wraps
// to the lower end past the upper one, as a standard progress bar does.
//
// Drawing works on "virtual" rectangles: spans along the bar from 0 to its
// length in pixels (x and width; the rest is ignored), which ConvertToReal
// turns into the component's coordinates.
//
// The default colours come from the look and feel under the names of the
// desktop's system colours: the active caption (the progress bar's
// foreground; the gradient captions are off here, so the gradient's second
// colour is the first again), button faces (the bar's background), caption
// text and button text. The window text is the text's format: only "%d" and
// "%%" are taken from it (so no text can make it read what is not there);
// an empty one stands for "%d" or "%d%%". Message thread only.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <optional>
#include <vector>

class CProgressCtrlX : public juce::Component {
public:
    enum eStyle : uint32_t {
        kStyleVertical = 0x4,
        kStyleShowPercent = 0x100,
        kStyleShowPosition = 0x200,
        kStyleTextFormatMask = 0x300,
        kStyleTiedText = 0x1000,
        kStyleRubberBar = 0x2000,
        kStyleReverse = 0x4000,
        kStyleSnake = 0x8000
    };
    // The system colours the defaults are named after.
    enum eSystemColor {
        kColorActiveCaption,
        kColorGradientActiveCaption,
        kColorBtnFace,
        kColorCaptionText,
        kColorBtnText
    };
    // What the set-colour messages return: the default colour.
    static constexpr uint32_t kColorDefault = 0xFF000000;
    static constexpr int kDefaultSnakeTail = 40;
    static constexpr int kDefaultStep = 10;

    // What the drawing operations share.
    struct CDrawInfo {
        juce::Graphics* dc = nullptr;
        uint32_t style = 0;
        juce::Rectangle<int> client; // less the borders
        int pos = 0;
        int lower = 0;
        int upper = 100;
    };

    CProgressCtrlX();
    ~CProgressCtrlX() override = default;

    static juce::Colour SystemColor(eSystemColor name);

    // The standard control.
    void SetRange(int lower, int upper);
    void GetRange(int& lower, int& upper) const;
    int GetPos() const { return m_Pos; }
    // Each returns the previous position.
    int SetPos(int pos);
    int OffsetPos(int delta);
    int StepIt();
    int SetStep(int step);
    int GetStep() const { return m_Step; }
    uint32_t GetStyle() const { return m_Style; }
    void ModifyStyle(uint32_t remove, uint32_t add);
    void SetWindowText(const juce::String& text);
    const juce::String& GetWindowText() const { return m_WindowText; }
    void SetTextFont(const juce::Font& font);
    const juce::Font& GetTextFont() const { return m_Font; }

    void SetGradientColors(juce::Colour start, juce::Colour end) { SetGradientColorsX({start, end}); }
    void GetGradientColors(juce::Colour& start, juce::Colour& end) const;
    void SetGradientColorsX(const std::vector<juce::Colour>& colours);
    const std::vector<juce::Colour>& GetGradientColorsX() const { return m_Colors; }
    // Brushes are not owned; null for none.
    void SetBarBrush(const juce::FillType* brush);
    const juce::FillType* GetBarBrush() const { return m_pBarBrush; }
    void SetBkBrush(const juce::FillType* brush);
    const juce::FillType* GetBkBrush() const { return m_pBkBrush; }
    void SetBkColor(juce::Colour colour);
    juce::Colour GetBkColor() const { return m_BkColor; }
    // Without textOnBk, the text over the background takes the same colour.
    void SetTextColor(juce::Colour text, std::optional<juce::Colour> textOnBk = std::nullopt);
    juce::Colour GetTextColor() const { return m_TextColor; }
    juce::Colour GetTextColorOnBk() const { return m_TextColorOnBk; }
    void SetBorders(const juce::BorderSize<int>& borders);
    const juce::BorderSize<int>& GetBorders() const { return m_Borders; }

    void SetShowPercent(bool show);
    // A non-empty format with text-format flags shows it; otherwise as HideText.
    void SetTextFormat(const juce::String& format, uint32_t flags);
    void HideText();
    void SetTiedText(bool on) { SetStyleBit(kStyleTiedText, on); }
    void SetRubberBar(bool on) { SetStyleBit(kStyleRubberBar, on); }
    void SetReverse(bool on) { SetStyleBit(kStyleReverse, on); }
    // Snake and rubber bar together.
    void SetSnake(bool on);
    void SetSnakeTail(int tail) { m_SnakeTail = tail; }
    int GetSnakeTail() const { return m_SnakeTail; }
    int GetSnakePos() const { return m_SnakePos; }
    bool GetShowPercent() const { return (m_Style & kStyleShowPercent) != 0; }
    bool GetTiedText() const { return (m_Style & kStyleTiedText) != 0; }
    bool GetRubberBar() const { return (m_Style & kStyleRubberBar) != 0; }
    bool GetReverse() const { return (m_Style & kStyleReverse) != 0; }
    bool GetSnake() const { return (m_Style & kStyleSnake) != 0; }

    // The set-colour messages: the bar colour becomes the first gradient
    // colour, second (or, without it, the first again) the second one; the
    // background colour is set. Both return kColorDefault.
    uint32_t SetBarColor(juce::Colour colour, std::optional<juce::Colour> second = std::nullopt);
    uint32_t SetBkColorMessage(juce::Colour colour);

    // The text drawn for the current position ("" for none).
    juce::String FormatText() const;

    virtual void DrawMultiGradient(const CDrawInfo& info, const juce::Rectangle<int>& gradient,
                                   const juce::Rectangle<int>& clip);
    virtual void DrawGradient(const CDrawInfo& info, const juce::Rectangle<int>& gradient,
                              const juce::Rectangle<int>& clip, juce::Colour start, juce::Colour end);
    virtual void DrawTextW(const CDrawInfo& info, const juce::Rectangle<int>& full, const juce::Rectangle<int>& bar);
    virtual void DrawClippedText(const CDrawInfo& info, const juce::Rectangle<int>& clip, const juce::String& text,
                                 juce::Point<int> origin);
    // The snake's move: newPos is the new position, or with delta the step
    // to add; oldPos receives the previous position.
    virtual void SetSnakePos(int& oldPos, int newPos, bool delta);

    juce::Rectangle<int> ConvertToReal(const CDrawInfo& info, const juce::Rectangle<int>& span) const;

    void paint(juce::Graphics& g) override;

private:
    void SetStyleBit(uint32_t bit, bool on);
    int ClampToRange(int pos) const { return juce::jlimit(m_Lower, m_Upper, pos); }

    std::vector<juce::Colour> m_Colors;
    const juce::FillType* m_pBarBrush = nullptr;
    juce::Colour m_BkColor;
    const juce::FillType* m_pBkBrush = nullptr;
    juce::Colour m_TextColor;
    juce::Colour m_TextColorOnBk;
    int m_SnakePos = 0;
    int m_SnakeTail = kDefaultSnakeTail;
    int m_Step = kDefaultStep;
    juce::BorderSize<int> m_Borders;
    uint32_t m_Style = 0;
    int m_Lower = 0;
    int m_Upper = 100;
    int m_Pos = 0;
    juce::String m_WindowText;
    juce::Font m_Font{13.0f};
};

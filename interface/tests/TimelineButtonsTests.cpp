/*
 * Checks a timeline item's buttons and pictures against real JUCE components and against pixels in
 * memory. The fixture writes small picture files to a temporary folder, points SImage's static
 * folder setting at it, and puts a recording item on a view that has a JUCE host component. Init
 * turns picture names into a JUCE button on that host; a click comes back through buttonClicked to
 * the item's NotifyChange, which logs the button's type. Self-drawn buttons need none of this and
 * get positions, presses and draw calls directly. The last test sends the same clicks through a
 * real window and also watches the pointer's cursor.
 */
#include "GuiTestSupport.h"
#include "SCursor.h"
#include "SDraw.h"
#include "SImage.h"
#include "SStandardButton.h"
#include "STimelineBaseButton.h"
#include "STimelineButton.h"
#include "STimelineImage.h"
#include "STimelineItem.h"
#include "STimelineView.h"
#include "TestSupport.h"
#include "TimelineHost.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {
// An item that counts what its buttons tell it.
class ButtonItem : public STimelineItem {
public:
    // Keeps the types in order of arrival, so a test can check both how many notices came and
    // which button sent each.
    bool NotifyChange(uint32_t type) override
    {
        m_Changes.push_back(type);
        return true;
    }
    std::vector<uint32_t> m_Changes;
};

// Both inks are opaque, so a pixel with alpha 0 is one that the picture did not cover. The red has
// to match the fill given to WriteSvg.
const juce::Colour kRedInk(0xffff0000);
const juce::Colour kBlueInk(0xff0000ff);

// Pictures of the test in a folder of their own: "Solo" and "Drawn" have
// vector drawings (a red rectangle of the size given), "Bitmap" is a blue
// 12 x 10 bitmap, and "Missing" has neither.
class TimelinePictures {
public:
    // The folder is named to SImage last, when the files are already there to be found. Bitmap2
    // differs in size from Bitmap so that a replaced bitmap shows in the size reported.
    TimelinePictures()
    {
        for (const char* name : {"SoloOff", "SoloOn", "SoloHotOff", "SoloHotOn"})
            WriteSvg(name, 18, 14, "#ff0000");
        WriteSvg("Drawn", 30, 20, "#ff0000");
        WritePng("Bitmap", 12, 10, kBlueInk);
        WritePng("Bitmap2", 6, 4, kBlueInk);
        SImage::SetResourcesFolder(juce::File(m_Dir.path().string()));
    }
    // This body runs before m_Dir is destroyed, so SImage is turned away from the folder while it
    // still exists. The setting is static and would otherwise carry over into the next test.
    ~TimelinePictures()
    {
        SImage::Destroy();
        SImage::SetResourcesFolder({});
    }

private:
    void WriteSvg(const char* name, int w, int h, const char* colour)
    {
        // The same numbers serve the picture, its viewBox and the rectangle, so one drawing unit
        // is one pixel and the red reaches each edge. "Drawn" gets width 30, height 20 and the
        // viewBox 0 0 30 20.
        const std::string size = "width=\"" + std::to_string(w) + "\" height=\"" + std::to_string(h) + "\"";
        tf::test::WriteFileBytes(m_Dir / (std::string(name) + ".svg"),
                                 "<svg xmlns=\"http://www.w3.org/2000/svg\" " + size + " viewBox=\"0 0 " +
                                     std::to_string(w) + " " + std::to_string(h) + "\"><rect x=\"0\" y=\"0\" " + size +
                                     " fill=\"" + colour + "\"/></svg>");
    }
    void WritePng(const char* name, int w, int h, juce::Colour colour)
    {
        juce::Image image(juce::Image::ARGB, w, h, true);
        image.clear(image.getBounds(), colour);
        juce::File file(juce::String((m_Dir / (std::string(name) + ".png")).string()));
        // A JUCE file stream opens an existing file at its end, so a name must be written once per
        // folder. The stream writes out what it still buffers when it goes out of scope.
        juce::FileOutputStream out(file);
        // ASSERT_TRUE needs a function that returns void, which a constructor is not; on failure
        // it leaves this helper and the constructor goes on with the next picture.
        ASSERT_TRUE(out.openedOk());
        juce::PNGImageFormat().writeImageToStream(image, out);
    }

    tf::test::ScopedTempDir m_Dir;
};

class TimelineButtonsTest : public ::testing::Test {
protected:
    TimelineButtonsTest() : m_Host(m_View)
    {
        m_Host.setSize(300, 60);
        // The fixture hands the item to the view and never deletes it; m_pItem is kept for reading
        // the log.
        m_pItem = new ButtonItem();
        m_View.AddItem(m_pItem);
    }
    // The order of these members matters. JUCE starts first and, since members are destroyed in
    // reverse, stops last; the host is built from the view and so is declared after it and goes
    // before it.
    juce::ScopedJuceInitialiser_GUI m_Juce;
    TimelinePictures m_Pictures;
    STimelineView m_View;
    TestTimelineHost m_Host;
    ButtonItem* m_pItem = nullptr;
};
} // namespace

TEST_F(TimelineButtonsTest, InitPutsAButtonOnTheItemsView)
{
    SStandardButton button;
    EXPECT_EQ(button.GetButton(), nullptr);
    EXPECT_EQ(button.GetRect(), SRect());
    EXPECT_FALSE(button.IsVisible());

    button.Init(m_pItem, SPoint(5, 3), false, SStandardButtonBase::kBtnSolo, "SoloOff", "SoloOn", "SoloHotOff",
                "SoloHotOn");
    // A SafePointer turns null when its component is deleted, so the test can see the deletion
    // below without touching a dangling pointer.
    juce::Component::SafePointer<juce::Button> first(button.GetButton());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getParentComponent(), &m_Host);
    // The kind of picture decides the class: a drawing gives a DrawableButton, while a bitmap, or
    // no picture at all, gives an ImageButton.
    EXPECT_NE(dynamic_cast<juce::DrawableButton*>(first.getComponent()), nullptr);
    EXPECT_EQ(first->getName(), "Timeline Button");
    // The rectangle is left, top, right, bottom: 5 + 18 = 23 and 3 + 14 = 17.
    EXPECT_EQ(button.GetRect(), SRect(5, 3, 23, 17));
    EXPECT_TRUE(button.IsVisible());
    EXPECT_TRUE(button.IsEnabled());
    EXPECT_FALSE(first->getWantsKeyboardFocus());
    // Init's third argument decides this: false gives a button that toggles when clicked, true one
    // that does not, as the next Init shows.
    EXPECT_TRUE(first->getClickingTogglesState());
    EXPECT_EQ(button.GetItem(), m_pItem);
    EXPECT_EQ(button.GetType(), SStandardButtonBase::kBtnSolo);

    // A second Init deletes the first button, which leaves the view with it.
    button.Init(m_pItem, SPoint(40, 3), true, SStandardButtonBase::kBtnLock, "Bitmap", "Bitmap", "Bitmap", "Bitmap");
    EXPECT_EQ(first, nullptr);
    EXPECT_EQ(m_Host.getNumChildComponents(), 1);
    EXPECT_NE(dynamic_cast<juce::ImageButton*>(button.GetButton()), nullptr);
    EXPECT_FALSE(button.GetButton()->getClickingTogglesState());
    EXPECT_EQ(button.GetRect(), SRect(40, 3, 58, 17)); // not the bitmap's 12 x 10

    // Names with neither a drawing nor a bitmap still give an 18 x 14 button.
    button.Init(m_pItem, SPoint(60, 4), false, SStandardButtonBase::kBtnEnable, "Missing", "Missing", "Missing",
                "Missing");
    EXPECT_NE(dynamic_cast<juce::ImageButton*>(button.GetButton()), nullptr);
    EXPECT_EQ(button.GetRect(), SRect(60, 4, 78, 18));

    // The button goes with its object.
    juce::Component::SafePointer<juce::Button> last(button.GetButton());
    {
        SStandardButton other;
        // The move hands over the JUCE button itself along with its type, and must leave the
        // source empty. Otherwise both objects would hold the same button, and the end of this
        // block would delete it under the one that lives on.
        other = std::move(button);
        EXPECT_EQ(button.GetButton(), nullptr);
        EXPECT_EQ(other.GetButton(), last.getComponent());
        EXPECT_EQ(other.GetType(), SStandardButtonBase::kBtnEnable);
    }
    EXPECT_EQ(last, nullptr);
    EXPECT_EQ(m_Host.getNumChildComponents(), 0);
}

TEST_F(TimelineButtonsTest, SettersReachTheButtonAndTellNobody)
{
    SStandardButton button;
    button.Init(m_pItem, SPoint(5, 3), false, SStandardButtonBase::kBtnExpand, "SoloOff", "SoloOn", "SoloHotOff",
                "SoloHotOn");
    // The setters from here on must stay silent; the empty log checked further down covers them
    // together.
    button.SetState(true);
    EXPECT_TRUE(button.GetState());
    button.SetState(false);
    button.SetVisible(false);
    EXPECT_FALSE(button.IsVisible());
    button.SetEnabled(false);
    EXPECT_FALSE(button.IsEnabled());
    button.SetRect(SRect(10, 20, 40, 30));
    EXPECT_EQ(button.GetRect(), SRect(10, 20, 40, 30));
    button.SetPos(SPoint(0, 1));
    // SetPos moves without resizing: the 30 x 10 of the last SetRect now starts at (0, 1) and ends
    // at (30, 11).
    EXPECT_EQ(button.GetRect(), SRect(0, 1, 30, 11));
    button.SetTooltip(SString(u"Solo"));
    EXPECT_EQ(button.GetButton()->getTooltip(), "Solo");
    // Another button's click is not this one's.
    juce::TextButton stranger;
    // The listener callback is called by hand. It must compare the pointer it gets with its own
    // button, so a stranger and null are both ignored.
    button.buttonClicked(&stranger);
    button.buttonClicked(nullptr);
    EXPECT_TRUE(m_pItem->m_Changes.empty());
    button.buttonClicked(button.GetButton());
    EXPECT_EQ(m_pItem->m_Changes, std::vector<uint32_t>{SStandardButtonBase::kBtnExpand});

    // A button outside any view is still made, and an item-less click tells nobody.
    SStandardButton loose;
    loose.Init(nullptr, SPoint(0, 0), false, SStandardButtonBase::kBtnNone, "Missing", "Missing", "Missing", "Missing");
    ASSERT_NE(loose.GetButton(), nullptr);
    EXPECT_EQ(loose.GetButton()->getParentComponent(), nullptr);
    // There is no result to compare: with a null item the call just has to return.
    loose.ButtonClicked();
}

TEST_F(TimelineButtonsTest, ImagesLoadByNameAndDrawCentred)
{
    STimelineImage drawn("Drawn");
    ASSERT_NE(drawn.GetDrawable(), nullptr);
    EXPECT_EQ(drawn.GetWidth(), 30);
    EXPECT_EQ(drawn.GetHeight(), 20);

    STimelineImage bitmap("Bitmap");
    EXPECT_EQ(bitmap.GetDrawable(), nullptr);
    // The size is a rectangle that starts at 0, 0, so its right and bottom are the width and
    // height.
    EXPECT_EQ(bitmap.GetSize(), SRect(0, 0, 12, 10));

    STimelineImage missing("Missing");
    EXPECT_FALSE(missing.GetBitmap().isValid());
    EXPECT_EQ(missing.GetWidth(), 0);

    // Drawn into 60 x 20: scaled to fit the height and centred, so the
    // drawing covers 30 pixels in the middle and leaves 15 each side.
    auto paint = [](const STimelineImage& image) {
        // The canvas starts fully transparent, so whatever Draw leaves alone still has alpha 0.
        juce::Image canvas(juce::Image::ARGB, 60, 20, true);
        juce::Graphics g(canvas);
        SDraw d(g);
        image.Draw(d, SRect(0, 0, 60, 20));
        return canvas;
    };
    const juce::Image shown = paint(drawn);
    // The scale is the smaller of 60 / 30 and 20 / 20, which is 1. The drawing then covers x from
    // 15 up to 45: 16 lies inside, 13 and 46 outside. The probes keep clear of the edge pixels,
    // where smoothing could blend colours.
    EXPECT_EQ(shown.getPixelAt(30, 10), kRedInk);
    EXPECT_EQ(shown.getPixelAt(16, 10), kRedInk);
    EXPECT_EQ(shown.getPixelAt(13, 10).getAlpha(), 0);
    EXPECT_EQ(shown.getPixelAt(46, 10).getAlpha(), 0);
    // A bitmap of 12 x 10: 24 x 20, centred.
    const juce::Image shownBitmap = paint(bitmap);
    // Here the smaller of 60 / 12 and 20 / 10 is 2, and (60 - 24) / 2 = 18. The bitmap covers x
    // from 18 up to 42, so 19 is blue while 16 and 44 are empty.
    EXPECT_EQ(shownBitmap.getPixelAt(30, 10), kBlueInk);
    EXPECT_EQ(shownBitmap.getPixelAt(19, 10), kBlueInk);
    EXPECT_EQ(shownBitmap.getPixelAt(16, 10).getAlpha(), 0);
    EXPECT_EQ(shownBitmap.getPixelAt(44, 10).getAlpha(), 0);
    EXPECT_EQ(paint(missing).getPixelAt(30, 10).getAlpha(), 0);

    // SetImage: a drawing wins; a bitmap is taken; a name with neither
    // drops the drawing and keeps the bitmap and size that were there.
    STimelineImage image;
    EXPECT_EQ(image.GetSize(), SRect());
    EXPECT_TRUE(image.SetImage("Bitmap"));
    // The drawing takes over the size, but the bitmap set before it stays underneath, which the
    // lines below rely on.
    EXPECT_TRUE(image.SetImage("Drawn"));
    EXPECT_NE(image.GetDrawable(), nullptr);
    EXPECT_FALSE(image.SetImage("Missing"));
    EXPECT_EQ(image.GetDrawable(), nullptr);
    EXPECT_EQ(image.GetBitmap().getWidth(), 12);
    // The size is still that of the dropped drawing, although the bitmap that remains is 12 wide.
    EXPECT_EQ(image.GetWidth(), 30);
    // With the drawing gone, Draw falls back to the older bitmap, hence blue and not red.
    EXPECT_EQ(paint(image).getPixelAt(30, 10), kBlueInk);
    EXPECT_TRUE(image.SetImage("Bitmap2"));
    EXPECT_EQ(image.GetSize(), SRect(0, 0, 6, 4));

    // StaticPurge drops the drawing only.
    STimelineImage both("Bitmap");
    ASSERT_TRUE(both.SetImage("Drawn"));
    both.StaticPurge();
    EXPECT_EQ(both.GetDrawable(), nullptr);
    EXPECT_TRUE(both.GetBitmap().isValid());
    bitmap.StaticPurge();
    EXPECT_EQ(bitmap.GetSize(), SRect(0, 0, 12, 10));
}

// A plain TEST without the fixture: these buttons hang on no JUCE component, so HitTest, MouseDown
// and Draw are called directly.
TEST(TimelineSelfDrawnButtonTest, PressesAndTheMouseGoingInAndOut)
{
    class Recording : public STimelineButton {
    public:
        using STimelineButton::STimelineButton;
        void MouseEntered(const SPoint&, const SBitFlags&) override { m_Log += "in "; }
        void MouseWithin(const SPoint&, const SBitFlags&) override { m_Log += "within "; }
        void MouseExited(const SPoint&, const SBitFlags&) override { m_Log += "out "; }
        void DrawBack(SDraw&) override { m_Log += "back "; }
        void DrawMiddle(SDraw&) override { m_Log += "middle "; }
        void DrawFront(SDraw&) override { m_Log += "front "; }
        // The log is not cleared between moves, so each expected string holds the whole history,
        // and a move that causes no call repeats the string before it.
        std::string m_Log;
    };
    Recording button(SRect(10, 10, 30, 20));
    EXPECT_EQ(button.GetWidth(), 20);
    EXPECT_EQ(button.GetHeight(), 10);
    EXPECT_TRUE(button.IsVisible());
    EXPECT_TRUE(button.IsEnabled());
    EXPECT_FALSE(button.GetState());
    const SBitFlags none;

    struct Step {
        SPoint p;
        bool hit;
        const char* log;
    };
    // Left and top belong to the button, right and bottom do not: (10, 10) and (29, 19) hit, x =
    // 30 misses. The first miss logs nothing because the pointer had not been inside; the last one
    // logs no second exit.
    const Step moves[] = {{{5, 5}, false, ""},
                          {{10, 10}, true, "in "},
                          {{29, 19}, true, "in within "},
                          {{30, 15}, false, "in within out "},
                          {{31, 15}, false, "in within out "}};
    for (const Step& s : moves) {
        EXPECT_EQ(button.HitTest(s.p, none), s.hit) << s.p.X();
        EXPECT_EQ(button.m_Log, s.log);
    }
    button.m_Log.clear();

    // The last argument says whether the item itself was hit. Without that, a point inside the
    // button is refused and the state stays off.
    EXPECT_FALSE(button.MouseDown({15, 15}, none, false)); // not in the item
    EXPECT_FALSE(button.GetState());
    EXPECT_TRUE(button.MouseDown({15, 15}, none, true));
    EXPECT_TRUE(button.GetState());
    EXPECT_FALSE(button.MouseDown({50, 15}, none, true));
    // A press that misses leaves the state alone; it does not switch it off again.
    EXPECT_TRUE(button.GetState());
    button.SetEnabled(false);
    EXPECT_FALSE(button.MouseDown({15, 15}, none, true));
    button.SetEnabled(true);
    button.SetVisible(false);
    EXPECT_FALSE(button.HitTest({15, 15}, none));

    juce::Image canvas(juce::Image::ARGB, 4, 4, true);
    juce::Graphics g(canvas);
    SDraw d(g);
    button.m_Log.clear();
    button.Draw(d);
    EXPECT_EQ(button.m_Log, "");
    button.SetVisible(true);
    button.Draw(d);
    EXPECT_EQ(button.m_Log, "back middle front ");

    class Base : public STimelineBaseButton {
    public:
        using STimelineBaseButton::STimelineBaseButton;
        // The two flags given to Draw must arrive here in the same order. The test passes true and
        // false, so swapped or lost flags would log a question mark.
        void DrawBack(SDraw&, bool a, bool b) override { m_Log += a && !b ? "back " : "?"; }
        void DrawMiddle(SDraw&, bool a, bool b) override { m_Log += a && !b ? "middle " : "?"; }
        void DrawFront(SDraw&, bool a, bool b) override { m_Log += a && !b ? "front " : "?"; }
        std::string m_Log;
    };
    Base base(SRect(0, 0, 8, 6));
    // The rectangle is 8 x 6 from the origin, so (7, 5) is its last point inside and x = 8 is
    // already outside.
    EXPECT_TRUE(base.MouseDown({7, 5}, none, true));
    EXPECT_FALSE(base.MouseDown({8, 5}, none, true));
    EXPECT_FALSE(base.MouseDown({1, 1}, none, false));
    base.SetButtonRect(SRect(10, 0, 14, 6));
    EXPECT_EQ(base.GetWidth(), 4);
    base.Draw(d, true, false);
    EXPECT_EQ(base.m_Log, "back middle front ");
}

namespace {
// Shows a real window and clicks into it: CTest runs these one at a time.
class TimelineButtonsOnScreen : public TimelineButtonsTest {};
} // namespace

TEST_F(TimelineButtonsOnScreen, ClickingButtonsOfAnItemAndTheCursorOverThem)
{
    TF_REQUIRE_DISPLAY();
    tf::test::FakeInput input;
    ASSERT_TRUE(input.IsOpen());

    SStandardButton solo, expand;
    solo.Init(m_pItem, SPoint(10, 10), false, SStandardButtonBase::kBtnSolo, "SoloOff", "SoloOn", "SoloHotOff",
              "SoloHotOn");
    expand.Init(m_pItem, SPoint(40, 10), true, SStandardButtonBase::kBtnExpand, "Bitmap", "Bitmap", "Bitmap", "Bitmap");
    tf::test::TestWindow window(m_Host, 70, 70, "timeline_buttons_window");

    // The reference holds as long as solo is not given another Init, which would delete this
    // button.
    juce::Button& soloButton = *solo.GetButton();
    // The checks run inside a script step while messages are pumped, so their results are
    // collected here and judged at the end.
    std::vector<bool> cursorChecks;
    tf::test::UiScript script;
    std::vector<bool> soloStates;
    // Each wait on the number of notices keeps the next click from being sent before the last one
    // was handled. The lambdas capture locals by reference and run during PumpUntil, so those
    // locals must live until it returns.
    script.Click(input, soloButton)
        .Then([&] { return m_pItem->m_Changes.size() == 1; }, [&] { soloStates.push_back(solo.GetState()); })
        .Click(input, *expand.GetButton())
        .Then([&] { return m_pItem->m_Changes.size() == 2; }, [&] { soloStates.push_back(solo.GetState()); })
        .Click(input, soloButton)
        .Then([&] { return m_pItem->m_Changes.size() == 3; },
              [&] {
                  // The pointer rests on the solo button: cursors go there.
                  juce::Component* under = juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse();
                  cursorChecks.push_back(under == &soloButton);
                  // The crosshair is a cursor that nothing below sets, so finding it again proves
                  // a restore and not a reset to the arrow.
                  soloButton.setMouseCursor(juce::MouseCursor::CrosshairCursor);
                  {
                      SCursor hand(kHandCursor);
                      cursorChecks.push_back(soloButton.getMouseCursor() == juce::MouseCursor::PointingHandCursor);
                      // The static setters change the cursor while the guard is alive, but the
                      // guard still puts back the one it found when it was made.
                      SCursor::SetNoCursor();
                      const juce::MouseCursor slashed = soloButton.getMouseCursor();
                      cursorChecks.push_back(slashed == SCursor::GetShape(kNoCursor));
                      // The comparison with GetShape would also pass if both sides fell back to a
                      // standard cursor, so this one requires a shape of its own.
                      cursorChecks.push_back(slashed != juce::MouseCursor::NormalCursor &&
                                             slashed != juce::MouseCursor::NoCursor &&
                                             slashed != juce::MouseCursor::CrosshairCursor);
                      SCursor::SetResizeLeftRightCursor();
                      cursorChecks.push_back(soloButton.getMouseCursor() == juce::MouseCursor::LeftRightResizeCursor);
                  }
                  // The guard put back the cursor it replaced.
                  cursorChecks.push_back(soloButton.getMouseCursor() == juce::MouseCursor::CrosshairCursor);
                  {
                      // A value the cursor code does not know changes nothing at first; the effect
                      // shows when the guard ends.
                      SCursor unknown(static_cast<eCursorType>(7));
                      cursorChecks.push_back(soloButton.getMouseCursor() == juce::MouseCursor::CrosshairCursor);
                  }
                  // It remembered nothing: the arrow.
                  cursorChecks.push_back(soloButton.getMouseCursor() == juce::MouseCursor::NormalCursor);
              });
    const bool done = tf::test::PumpUntil([&] { return script.Done(); });
    // EXPECT and not ASSERT, so that after a timeout the comparisons below still show how far the
    // script got.
    EXPECT_TRUE(done);

    // One click, one notice with the button's type; the solo button toggled
    // twice, the expand button not at all.
    EXPECT_EQ(m_pItem->m_Changes, (std::vector<uint32_t>{SStandardButtonBase::kBtnSolo, SStandardButtonBase::kBtnExpand,
                                                         SStandardButtonBase::kBtnSolo}));
    // The second entry was read after the click on expand, so that click left solo on. The third
    // click switched it off.
    EXPECT_EQ(soloStates, (std::vector<bool>{true, true}));
    EXPECT_FALSE(solo.GetState());
    EXPECT_FALSE(expand.GetState());
    // Eight checks are pushed above. Comparing the whole vector also fails when the step never
    // ran, since the vector would then be empty.
    EXPECT_EQ(cursorChecks, std::vector<bool>(8, true));
}

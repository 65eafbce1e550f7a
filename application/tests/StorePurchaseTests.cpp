// Buying from the store panel against the HTTPS peer: whether the shown cue can be
// bought (not owned, its row not in the cart, no store window open), and "Add To
// Cart" opening the store's add page for it in the store window, whose cart answer
// marks the row as in the cart and makes the purchase button read "In Cart".
#include "../../services/tests/StoreTestSupport.h"
#include "StorePanelTestSupport.h"

#include "SLibraryMgr.h"
#include "SSQLDatabase.h"
#include "SStoreComponent.h"
#include "SStoreTableModel.h"
#include "WStoreWindow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tf::test {
namespace {

// A starter cue made a store cue the user does not own, with a price to buy it at,
// and a starter cue the user owns.
constexpr long kBuyableCue = 9001001;
constexpr long kOwnedCue = 9001002;

class TempestoStorePurchaseOnScreen : public StorePanelFixture {
protected:
    void SetUp() override
    {
        StorePanelFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_Hosts = SLocation::GetHostNames();
        SHostNames hosts = m_Hosts;
        hosts.production = SString::FromUTF8("127.0.0.1:" + std::to_string(m_Peer.Port()));
        SLocation::SetHostNames(hosts);
        SAccountMgr::Destroy();
        SAccountMgr::Get()->SetMessageReporter(&m_Messages);
        ::setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 0);
        WStoreWindow::SetPageHook([this](WStoreWindow& window, const std::string& url) {
            m_Pages.push_back(url);
            m_BuyableWhileOpen = m_Panel != nullptr && m_Panel->CanBuySelected();
            window.Close();
        });
        MakeBuyable();
    }
    void TearDown() override
    {
        WStoreWindow::SetPageHook({});
        SPurchaseBrowserBase::DestroyListener();
        SAccountMgr::Destroy();
        WStoreCookieJar::Destroy();
        SLocation::SetHostNames(m_Hosts);
        StorePanelFixture::TearDown();
    }

    void MakeBuyable() const
    {
        SFileSpec file = SLocation::Get()->GetFolder(kFolderLibraries);
        file.AppendToPath(u"Local.ovdb", false);
        SSQLDatabase db;
        ASSERT_EQ(db.Open(file), 0);
        ASSERT_EQ(db.Execute("UPDATE UserCueInfo SET IsOwned = 0 WHERE CueID = ?", SSQLParams{kBuyableCue}), 0);
        ASSERT_EQ(db.Execute("INSERT INTO Purchase2(CueID, LibID, Description, SKU, URL, Price) SELECT ?, LinkLibID, "
                             "'Single', 'SKU-1', 'https://example.invalid/1', 1.99 FROM Links WHERE LinkCueID = ?",
                             SSQLParams{kBuyableCue, kBuyableCue}),
                  0);
        db.Close();
        SLibraryMgr::Get()->CreateUILibrary(); // as after any change of the library
    }
    // The store's add page answers with a cart holding the cue.
    void PutAddPage(long cueId) const
    {
        const std::string cart =
            R"([{"product":{"type":"single","name":"Bought","cueid":)" + std::to_string(cueId) + "}}]";
        m_Peer.Put("store/pages/add",
                   StorePageHtml({{"ov-resp", R"({"req":"add","status":"success","resp":"added","itemcount":1})"},
                                  {"ov-cart", cart}}));
    }
    bool DeliverUntil(const std::function<bool()>& done)
    {
        return PumpUntil([&] {
            SBroadcast::Get()->BroadcastAllWaiting();
            return done();
        });
    }
    // The row's stored mark, which the table shows and CanBuySelected reads.
    static bool RowInCart(const SStoreComponent& panel, long cueId)
    {
        const int row = panel.GetTableModel().FindRowOfCue(cueId);
        return row >= 0 && panel.GetResults()[size_t(row)] != nullptr && panel.GetResults()[size_t(row)]->IsInCart();
    }
    // What the purchase button reads for the shown cue.
    static std::string PurchaseText(const SStoreComponent& panel)
    {
        SString text;
        bool enabled = false;
        SAccountMgr::Get()->GetPurchaseButtonState(panel.GetShownCue(), text, enabled);
        return text.ToUTF8();
    }

    OnlinePeer m_Peer;
    SHostNames m_Hosts;
    StoreMessageRecorder m_Messages;
    std::vector<std::string> m_Pages;
    bool m_BuyableWhileOpen = true;
};

TEST_F(TempestoStorePurchaseOnScreen, OnlyAShownCueNotOwnedAndNotInTheCartCanBeBought)
{
    SStoreComponent& panel = Open();
    EXPECT_FALSE(panel.CanBuySelected()); // no cue shown

    panel.SelectCueById(kOwnedCue);
    ASSERT_EQ(panel.GetShownCue().GetID(), kOwnedCue);
    ASSERT_TRUE(panel.GetShownCue().IsOwned());
    EXPECT_FALSE(panel.CanBuySelected());

    panel.SelectCueById(kBuyableCue);
    ASSERT_EQ(panel.GetShownCue().GetID(), kBuyableCue);
    ASSERT_FALSE(panel.GetShownCue().IsOwned());
    ASSERT_TRUE(panel.GetShownCue().IsPurchasable());
    EXPECT_TRUE(panel.CanBuySelected());

    // A cart that holds the cue marks its row.
    SAccountMgr::Get()->SaveCartContents(
        (R"([{"product":{"type":"single","name":"Bought","cueid":)" + std::to_string(kBuyableCue) + "}}]").c_str());
    EXPECT_TRUE(DeliverUntil([&] { return !panel.CanBuySelected(); }));
    EXPECT_TRUE(RowInCart(panel, kBuyableCue));
}

TEST_F(TempestoStorePurchaseOnScreen, AddToCartOpensTheStoresAddPageAndItsCartMarksTheRow)
{
    PutAddPage(kBuyableCue);
    SStoreComponent& panel = Open();
    panel.SelectCueById(kBuyableCue);
    ASSERT_TRUE(panel.CanBuySelected());
    EXPECT_FALSE(RowInCart(panel, kBuyableCue));
    EXPECT_EQ(PurchaseText(panel), "Add to Cart");

    panel.PurchaseCue();
    ASSERT_EQ(m_Pages.size(), 1u);
    EXPECT_NE(m_Pages[0].find("/store/tnr/add/?cueid=" + std::to_string(kBuyableCue) + "&libid="), std::string::npos)
        << m_Pages[0];
    EXPECT_FALSE(m_BuyableWhileOpen); // the store window was open
    EXPECT_TRUE(SAccountMgr::Get()->GetCart().ContainsCue(kBuyableCue));
    EXPECT_TRUE(DeliverUntil([&] { return RowInCart(panel, kBuyableCue); }));
    EXPECT_EQ(PurchaseText(panel), "In Cart");
    EXPECT_FALSE(panel.CanBuySelected());
    EXPECT_TRUE(m_Messages.messages.empty());

    // An owned cue is upgraded instead: the store's upgrade page.
    panel.SelectCueById(kOwnedCue);
    panel.AddOrUpgradeCue();
    ASSERT_EQ(m_Pages.size(), 2u);
    EXPECT_NE(m_Pages[1].find("cueid=" + std::to_string(kOwnedCue) + "&"), std::string::npos) << m_Pages[1];
}

} // namespace
} // namespace tf::test

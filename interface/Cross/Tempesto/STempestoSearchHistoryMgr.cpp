#include "STempestoSearchHistoryMgr.h"

void STempestoSearchHistoryMgr::AddSearch(const STempestoSupport& search)
{
    AddItem(std::make_unique<STempestoSearch>(search));
}

const STempestoSearch* STempestoSearchHistoryMgr::PreviousSearch()
{
    return static_cast<const STempestoSearch*>(MovePrevious());
}

const STempestoSearch* STempestoSearchHistoryMgr::NextSearch(std::unique_ptr<STempestoSearch>& takenOff)
{
    takenOff.reset();
    const SHistoryItem* item = MoveNext();
    if (item == nullptr)
        return nullptr;
    if (!IsNextAvailable()) {
        // The newest entry: it leaves the list and the position returns to
        // the end, where the live search it held is current again.
        std::unique_ptr<SHistoryItem> last = PopLastItem();
        takenOff.reset(static_cast<STempestoSearch*>(last.release()));
        return takenOff.get();
    }
    return static_cast<const STempestoSearch*>(item);
}

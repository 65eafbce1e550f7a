// STempestoSearch: one remembered music search, an entry of the search
// history (STempestoSearchHistoryMgr). It holds its own copy of a search
// state; copying an entry copies the state. A plain value otherwise, used on
// the user-interface thread.
#pragma once

#include "SHistoryItem.h"
#include "STempestoSupport.h"

class STempestoSearch : public SHistoryItem {
public:
    // An empty state assigned from search (assignment raises the copy's
    // changed mark, as restoring a search must).
    explicit STempestoSearch(const STempestoSupport& search);
    STempestoSearch(const STempestoSearch& other);
    STempestoSearch& operator=(const STempestoSearch& other);
    ~STempestoSearch() override = default;

    const STempestoSupport& GetSearchData() const { return m_Search; }

private:
    STempestoSupport m_Search;
};

/*
 * Builds and assigns history entries by copying only the search state, leaving a source entry's
 * SHistoryItem part behind.
 */
#include "STempestoSearch.h"

STempestoSearch::STempestoSearch(const STempestoSupport& search)
{
    m_Search = search;
}

STempestoSearch::STempestoSearch(const STempestoSearch& other) : SHistoryItem()
{
    m_Search = other.m_Search;
}

STempestoSearch& STempestoSearch::operator=(const STempestoSearch& other)
{
    if (this != &other)
        m_Search = other.m_Search;
    return *this;
}

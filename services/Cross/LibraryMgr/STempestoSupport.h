// STempestoSupport: the state of one music search (scopes, up to two categories with their values, or a free
// text, or a like-cue search) with its result lists of cue ids. The search panel keeps one and copies of it in
// its back/forward history; the library manager's search operations fill it.
//
// A plain copyable value; owned by its user, not shared between threads.
#pragma once

#include "SLibSQLDatabase.h"
#include "SString.h"

class STempestoSupport {
public:
    STempestoSupport() = default;
    STempestoSupport(const STempestoSupport& other) = default;
    // Copies everything but the changed flag, which the target raises.
    STempestoSupport& operator=(const STempestoSupport& other);
    // The search itself: text, scopes, types and values (not the results or the selected cue).
    bool operator==(const STempestoSupport& other) const;

    void Clear();
    // The current result: clears the changed flag; the second list when a second value or list or a text
    // exists, else the first list when a first value was chosen or it holds cues, else the scope list.
    SCueIdList* GetCueSubList();
    void Log() const {}

    bool IsCueSubChanged() const { return m_CueSubChanged; }
    void SetCueSubChanged(bool changed) { m_CueSubChanged = changed; }
    SCueIdList& GetScopeSubList() { return m_ScopeSubList; }
    SCueIdList& GetSearch1SubList() { return m_Search1SubList; }
    SCueIdList& GetSearch2SubList() { return m_Search2SubList; }
    const SCueIdList& GetScopeSubList() const { return m_ScopeSubList; }
    const SCueIdList& GetSearch1SubList() const { return m_Search1SubList; }
    const SCueIdList& GetSearch2SubList() const { return m_Search2SubList; }
    const SString& GetSearchText() const { return m_SearchText; }
    void SetTextSearch(const SString& text) { m_SearchText = text; }
    bool IsTextSearch() const { return m_SearchText.Length() > 0; }
    const SCueIdList& GetSelectedScopes() const { return m_SelectedScopes; }
    void SetSelectedScopes(const SCueIdList& scopes) { m_SelectedScopes = scopes; }
    eQueryCueType GetSelectedSearch1Type() const { return m_Search1Type; }
    void SetSelectedSearch1Type(eQueryCueType type) { m_Search1Type = type; }
    long GetSeletedSearch1Value() const { return m_Search1Value; }
    void SetSelectedSearch1Value(long value) { m_Search1Value = value; }
    eQueryCueType GetSelectedSearch2Type() const { return m_Search2Type; }
    void SetSelectedSearch2Type(eQueryCueType type) { m_Search2Type = type; }
    long GetSeletedSearch2Value() const { return m_Search2Value; }
    void SetSelectedSearch2Value(long value) { m_Search2Value = value; }
    long GetSelectedCueID() const { return m_SelectedCueID; }
    void SetSelectedCueID(long id) { m_SelectedCueID = id; }

private:
    bool m_CueSubChanged = false;
    SCueIdList m_ScopeSubList;
    SCueIdList m_Search1SubList;
    SCueIdList m_Search2SubList;
    SString m_SearchText;
    SCueIdList m_SelectedScopes;
    eQueryCueType m_Search1Type = kQueryNone;
    long m_Search1Value = 0;
    eQueryCueType m_Search2Type = kQueryNone;
    long m_Search2Value = 0;
    long m_SelectedCueID = 0;
};

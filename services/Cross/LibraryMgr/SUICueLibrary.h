// SUICueInfo and SUICueLibrary: the light display record of a cue (name, library, tempo and intensity texts,
// icon) and the library manager's map of them by cue id, filled from one query over all cues and reloaded
// when the library changes. The search panels turn result lists of cue ids into rows through GetCuesFromIds.
//
// Records are shared: a panel may keep the rows of an earlier result while the library updates the same
// records in place. User-interface thread only, no locks.
#pragma once

#include <list>
#include <map>
#include <memory>
#include <vector>

#include "SCueInfo.h"
#include "SString.h"

class SUICueInfo {
public:
    // Texts as the database delivers them (UTF-8); null counts as missing.
    SUICueInfo(const char* id, const char* name, const char* intensity, const char* libraryId, const char* libraryName,
               const char* tempo, const char* tempo2, const char* mlm, const char* online, const char* owned,
               const char* favorite);
    SUICueInfo();

    // The row's texts without the id; the icon is computed again on its next use.
    void UpdateCue(const char* name, const char* intensity, const char* libraryId, const char* libraryName,
                   const char* tempo, const char* tempo2, const char* mlm, const char* online, const char* owned,
                   const char* favorite);

    long GetID() const { return m_ID; }
    long GetIntensity() const { return m_Intensity; }
    float GetTempo() const { return m_Tempo; }
    float GetTempo2() const { return m_Tempo2; }
    const SString& GetIntensityDescription() const { return m_IntensityDescription; }
    const SString& GetLibraryID() const { return m_LibraryID; }
    const SString& GetLibraryName() const { return m_LibraryName; }
    const SString& GetName() const { return m_Name; }
    const SString& GetTempoDescription() const { return m_TempoDescription; }
    bool IsMLM() const { return m_MLM; }
    bool IsOnline() const { return m_Online; }
    bool IsOwned() const { return m_Owned; }
    bool IsFavorite() const { return m_Favorite; }
    void SetFavorite(bool favorite) { m_Favorite = favorite; }

    eCueIcon GetIcon();
    bool IsInCart() const { return m_Icon == kCueIconMLInCart || m_Icon == kCueIconSLInCart; }

protected:
    friend class SUICueLibrary;

    void SetID(const char* text);
    void SetName(const char* text);
    void SetIntensity(const char* text);
    void SetLibraryID(const char* text);
    void SetLibraryName(const char* text);
    void SetTempo(const char* text);
    void SetTempo2(const char* text);
    void SetMLM(const char* text);
    void SetOnline(const char* text);
    void SetOwned(const char* text);
    void SetFavorite(const char* text);
    void ResetIconType() { m_Icon = kCueIconNone; }
    void SetIconToMultiLayerInCart() { m_Icon = kCueIconMLInCart; }
    void SetIconToSingleLayerInCart() { m_Icon = kCueIconSLInCart; }

private:
    long m_ID = -1;
    long m_Intensity = 0;
    float m_Tempo = 0.0f;
    float m_Tempo2 = 0.0f;
    SString m_IntensityDescription;
    SString m_LibraryID;
    SString m_LibraryName;
    SString m_Name;
    SString m_TempoDescription;
    bool m_MLM = false;
    bool m_Online = false;
    bool m_Owned = false;
    bool m_Favorite = false;
    eCueIcon m_Icon = kCueIconNone;
};

using SUICueInfoPtr = std::shared_ptr<SUICueInfo>;

class SUICueLibrary : public SCueLibraryBase {
public:
    eLibraryType GetLibraryType() const override { return kLibraryTypeUI; }
    bool AddOrUpdateCue(const char* id, const char* name, const char* intensity, const char* libraryId,
                        const char* libraryName, const char* tempo, const char* tempo2, const char* mlm,
                        const char* online, const char* owned, const char* favorite) override;
    unsigned long GetNumberCues() const override { return static_cast<unsigned long>(m_Cues.size()); }
    void SetCuesInCart(const std::list<long>& cart) override;
    void SetCueCartStatus(long cueId, const std::list<long>& cart) override;

    // Empty when the library holds no record of the cue.
    SUICueInfoPtr GetCue(long cueId) const;
    // The records of the ids in list order; ids without a record are left out, so every entry holds a
    // record. False when the vector stays empty.
    bool GetCuesFromIds(const std::vector<long>& ids, std::vector<SUICueInfoPtr>& cues) const;

private:
    static void MarkInCart(SUICueInfo& cue);

    std::map<long, SUICueInfoPtr> m_Cues;
};

/*
 * Supplies SViewExtras as the concrete view settings object for project data.
 */
#include "SDocumentData.h"

#include "SViewExtras.h"

SViewExtrasBase* SDocumentData::CreateViewExtras()
{
    return new SViewExtras();
}

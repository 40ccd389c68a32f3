// Values that depend on an element's place in the tree, cached in the
// element's own attributes until a change drops them: global activity and
// opacity, local and global transforms; and the boxes of models and texts.
#pragma once

#include "ui_runtime/kernel/Element.h"

namespace Kivra {

// 32 bytes: a position and five further floats the box ignores.
struct SModelVertex {
    float x, y, z;
    float rest[5];
};

const SMatrixValue& IdentityMatrix();

bool CacheGActive(CElement& element);      // "active" and "timeactive" up the tree, cached as "globalactive"
float CacheGOpacity(CElement& element);    // 0 to 100, cached as "globalopacity" on transparent kinds
float GetGlobalOpacity(CElement& element); // 0 to 1
void ClearGOpacity(CElement& element);     // the element's and its descendants' cached opacity
void MarkTransformDirty(CElement& element);   // nodes only; stops at subtrees already dirty
void EnsureActive(CElement& element);         // "active" true when the element has none of its own
int32_t GetIntAttributeOrZero(const CElement& element, AttributeId id);
SMatrixValue GetLocalTransform(CElement& element);
SMatrixValue MultiplyMatrices(const SMatrixValue& a, const SMatrixValue& b);   // a then b for row vectors
// The attribute-change step of positions, rotations, scales, pivots, opacities and activity; always 1.
int32_t OnTransformAttributeChanged(CElement& element, AttributeId slot);

// Stores "boxmin" and "boxmax" of the vertex positions; vertices: count, then count records.
int32_t ModelUtilsCalculateBBox(CElement& modelBuffer, const SModelVertex* vertices, uint32_t count);
bool CalculateBBoxFromText(CElement& modelBuffer, const char* text);   // false without tokens
bool CalculateModelBufferBBox(CElement& model);   // through "modelbufref"
CBBox TextBox(const CElement& text);
bool GetElementBBox(CElement& element, CBBox& box);
bool GetHierarchyBBox(CElement& element, bool includeChildren, CBBox& box);

// Splits at runs of separator characters: a leading separator gives an
// empty first piece, a trailing run gives no last piece.
void TokenizeString(const char* text, const char* separators, AkVector<AK_STRING>& pieces);

} // namespace Kivra

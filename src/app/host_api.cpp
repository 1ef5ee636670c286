/*
 * Gives outside callers access to the editor: view option flags, the Direct3D device and camera,
 * counts and indexed names of brushes, entities, overlays and groups, and drawing, bounds and ray
 * tests of a named object placed under a caller's matrix. Each placed-object call first opens a
 * CallScope, which limits nesting and records the excluded entity. It then builds a Placement,
 * which finds the object and its centred matrix. Finally it walks brushes, groups, entities and
 * overlays recursively through GrowByObject, Draw3DObject, Draw2DObject or PickObject. While the
 * Placement lives, the override's matrix points at the placement matrix, so calls nested inside a
 * draw compose with the outer placement.
 */
#include "sdk/host_api.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "app/app_shell.h"
#include "app/editor_app.h"
#include "editor/editor_doc.h"
#include "editor/selection_band.h"
#include "platform/d3d9/direct3d_device9.h"
#include "render/direct3d.h"
#include "render/view/2d_view.h"
#include "scene/brush.h"
#include "scene/container.h"
#include "scene/entity.h"
#include "scene/group.h"
#include "scene/object_type.h"
#include "scene/overlay.h"
#include "sdk/pick3d_info.h"

namespace
{

// Passed as the maximum distance to every pick test, and reported as the distance when a ray hits
// nothing.
constexpr float kNoHit = 9999999.0f;
// EmptyBox turns this inside out, so the first GrowByPoint sets both ends: with Min.x at 10000000
// and a point at x = 3, Min.x and Max.x both become 3.
constexpr float kEmptyBox = 10000000.0f;
constexpr int kMaxNesting = 32;

// The entity whose data block the running call was made for; skipped by drawing and ray tests.
void *g_ExcludedEntity = nullptr;
// Counts the CallScopes currently entered; CallScope compares it against kMaxNesting.
int g_Nesting = 0;

// Saves the excluded entity on entry and restores it on return; refuses calls nested too deep.
class CallScope
{
public:
    // Whether the scope is entered is decided before the count goes up. With 32 scopes already
    // open, a new one is not entered and changes nothing, so its destructor restores nothing
    // either.
    explicit CallScope(OVERRIDEDATA *over) : m_Saved(g_ExcludedEntity), m_Entered(g_Nesting < kMaxNesting)
    {
        if (!m_Entered)
            return;
        ++g_Nesting;
        // The excluded entity changes only when the override carries no matrix and its Kind is 1;
        // otherwise the outer call's exclusion stays in force.
        if (over && !over->Matrix && over->Kind == 1)
            g_ExcludedEntity = over->EntityData;
    }
    ~CallScope()
    {
        if (!m_Entered)
            return;
        --g_Nesting;
        // Restoring the saved value hands the outer call its own excluded entity back once a
        // nested call returns.
        g_ExcludedEntity = m_Saved;
    }
    bool Entered() const { return m_Entered; }

private:
    void *m_Saved;
    bool m_Entered;
};

// Min lies above Max until something grows the box, and it stays that way for an object with no
// parts, such as an empty group.
ZNBBOX EmptyBox()
{
    return ZNBBOX{D3DXVECTOR3(kEmptyBox, kEmptyBox, kEmptyBox), D3DXVECTOR3(-kEmptyBox, -kEmptyBox, -kEmptyBox)};
}

void GrowByPoint(ZNBBOX &box, const D3DXVECTOR3 &p)
{
    box.Min.x = std::min(box.Min.x, p.x);
    box.Min.y = std::min(box.Min.y, p.y);
    box.Min.z = std::min(box.Min.z, p.z);
    box.Max.x = std::max(box.Max.x, p.x);
    box.Max.y = std::max(box.Max.y, p.y);
    box.Max.z = std::max(box.Max.z, p.z);
}

// The entity whose data block the running call was made for.
bool IsExcluded(const CZNEntity *entity)
{
    return g_ExcludedEntity && entity->GetData() == g_ExcludedEntity;
}

// Grows box by the eight corners of own under m (null: as they are).
void GrowByBox(ZNBBOX &box, const ZNBBOX &own, const D3DXMATRIX *m)
{
    for (int i = 0; i < 8; ++i) {
        // Bits 0, 1 and 2 of i pick Max or Min for x, y and z; for example i = 5 (binary 101)
        // gives (Max.x, Min.y, Max.z).
        D3DXVECTOR3 corner(i & 1 ? own.Max.x : own.Min.x, i & 2 ? own.Max.y : own.Min.y, i & 4 ? own.Max.z : own.Min.z);
        if (m)
            D3DXVec3TransformCoord(&corner, &corner, m);
        GrowByPoint(box, corner);
    }
}

// Grows box by the object's box corners under m (null: as they are).
void GrowByObject(ZNBBOX &box, void *object, const D3DXMATRIX *m)
{
    switch (GetObjectType(object)) {
    case ZNOBJECT_BRUSH: {
        const ZNBBOX own = static_cast<ZNBRUSH *>(object)->m_Bounds;
        GrowByBox(box, own, m);
        break;
    }
    case ZNOBJECT_GROUP: {
        const CZNGROUP *group = static_cast<CZNGROUP *>(object);
        for (DWORD i = 0; i < group->GetChildCount(); ++i)
            GrowByObject(box, group->GetChild(i), m);
        break;
    }
    case ZNOBJECT_ENTITY: {
        const CZNEntity *entity = static_cast<CZNEntity *>(object);
        // The calling entity's own bounds would ask for this box again.
        if (IsExcluded(entity))
            break;
        const ZNBBOX own = entity->GetBounds(0, nullptr);
        GrowByBox(box, own, m);
        break;
    }
    case ZNOBJECT_OVERLAY: {
        // The box's own corners, which stay tighter than its bounds under a rotation.
        const CZNOverlay *overlay = static_cast<CZNOverlay *>(object);
        for (int i = 0; i < 8; ++i) {
            D3DXVECTOR3 corner = overlay->GetCorner(i);
            if (m)
                D3DXVec3TransformCoord(&corner, &corner, m);
            GrowByPoint(box, corner);
        }
        break;
    }
    default:
        break;
    }
}

// The named object with its placement: M = T(-centre of its own box) x matrix x the override's
// matrix. While it lives, the override's matrix points to M; the caller's value comes back after.
class Placement
{
public:
    // If there is no document, no name, or no object with that name, m_Object stays null and
    // nothing else is set, so the destructor leaves the override alone.
    Placement(const char *name, const D3DXMATRIX *matrix, OVERRIDEDATA *over) : m_Over(over)
    {
        CZNEDITORDoc *document = GetEditorApp()->GetDocument();
        m_Object = document && name ? document->FindObjectByName(name) : nullptr;
        if (!m_Object)
            return;
        ZNBBOX own = EmptyBox();
        // Measured with no matrix, so the centre is in the object's own space.
        GrowByObject(own, m_Object, nullptr);
        // For example, Min (0,0,0) and Max (4,2,6) give centre (2,1,3), and toCentre then shifts
        // the object by (-2,-1,-3) so its centre sits at the origin.
        const D3DXVECTOR3 centre = (own.Min + own.Max) * 0.5f;
        D3DXMATRIX world;
        if (matrix)
            world = *matrix;
        else
            D3DXMatrixIdentity(&world);
        // D3DX multiplies row vectors, so the caller's matrix applies first and the outer
        // override's matrix after it.
        if (over && over->Matrix)
            D3DXMatrixMultiply(&world, &world, over->Matrix);
        D3DXMATRIX toCentre;
        D3DXMatrixTranslation(&toCentre, -centre.x, -centre.y, -centre.z);
        // The centring translation comes first, so the caller's matrix rotates and scales the
        // object about its own centre.
        D3DXMatrixMultiply(&m_Matrix, &toCentre, &world);
        if (over) {
            // Nested calls made while drawing see m_Matrix as their outer matrix through the
            // override; the destructor puts the saved pointer back.
            m_SavedMatrix = over->Matrix;
            over->Matrix = &m_Matrix;
        }
    }
    ~Placement()
    {
        // Restores only in the case where the constructor replaced the pointer.
        if (m_Object && m_Over)
            m_Over->Matrix = m_SavedMatrix;
    }
    void *Object() const { return m_Object; }
    const D3DXMATRIX &Matrix() const { return m_Matrix; }

private:
    OVERRIDEDATA *m_Over;
    void *m_Object = nullptr;
    D3DXMATRIX m_Matrix;
    D3DXMATRIX *m_SavedMatrix = nullptr;
};

// Sets the device world transform to m before each brush, entity or overlay is drawn; groups
// recurse with the same m.
void Draw3DObject(CZN3D *d3d, void *object, const D3DXMATRIX &m, OVERRIDEDATA *over)
{
    switch (GetObjectType(object)) {
    case ZNOBJECT_BRUSH:
        d3d->GetDevice()->SetTransform(D3DTS_WORLD, &m);
        static_cast<ZNBRUSH *>(object)->Draw3D(d3d, 0, 1, 0, 0, over);
        break;
    case ZNOBJECT_GROUP: {
        const CZNGROUP *group = static_cast<CZNGROUP *>(object);
        for (DWORD i = 0; i < group->GetChildCount(); ++i)
            Draw3DObject(d3d, group->GetChild(i), m, over);
        break;
    }
    case ZNOBJECT_ENTITY: {
        // Lights and the built-in kind B are not shown through another object.
        CZNEntity *entity = static_cast<CZNEntity *>(object);
        // Entities also follow the global 3D entity option, and the excluded entity is never drawn
        // through itself.
        if (IsExcluded(entity) || !GetEditorApp()->Options().m_DrawEntities3D || entity->GetLightIndex() != -1 ||
            entity->IsBuiltInKindB())
            break;
        d3d->GetDevice()->SetTransform(D3DTS_WORLD, &m);
        entity->Draw3D(d3d, 0, over);
        break;
    }
    case ZNOBJECT_OVERLAY: {
        // The faces go to the frame's blended batch with M, drawn later in the same frame.
        CZNOverlay *overlay = static_cast<CZNOverlay *>(object);
        d3d->GetDevice()->SetTransform(D3DTS_WORLD, &m);
        overlay->DrawBox3D(d3d, 0, over);
        overlay->DrawFaces3D(d3d, 0);
        break;
    }
    default:
        break;
    }
}

void Draw2DObject(CZN2DView *view, CDC *dc, void *object, const D3DXMATRIX &m, OVERRIDEDATA *over)
{
    switch (GetObjectType(object)) {
    case ZNOBJECT_BRUSH:
        // Brushes and overlays get the placement matrix here, while entities below are drawn with
        // only the view, context and override.
        static_cast<ZNBRUSH *>(object)->Draw2D(view, dc, &m, over);
        break;
    case ZNOBJECT_GROUP: {
        const CZNGROUP *group = static_cast<CZNGROUP *>(object);
        for (DWORD i = 0; i < group->GetChildCount(); ++i)
            Draw2DObject(view, dc, group->GetChild(i), m, over);
        break;
    }
    case ZNOBJECT_ENTITY: {
        CZNEntity *entity = static_cast<CZNEntity *>(object);
        if (!IsExcluded(entity))
            entity->Draw2D(view, dc, over);
        break;
    }
    case ZNOBJECT_OVERLAY:
        static_cast<CZNOverlay *>(object)->DrawFaces2D(view, dc, &m, over);
        break;
    default:
        break;
    }
}

// The ray is already in the placed object's space.
bool PickObject(void *object, D3DXVECTOR3 origin, D3DXVECTOR3 direction, PICK3DINFO *pick, OVERRIDEDATA *over)
{
    switch (GetObjectType(object)) {
    case ZNOBJECT_BRUSH:
        // The pick record is shared across the whole walk; a nonzero return counts as a hit.
        return static_cast<ZNBRUSH *>(object)->Pick3D(&origin, &direction, kNoHit, pick, 0, over) != 0;
    case ZNOBJECT_GROUP: {
        const CZNGROUP *group = static_cast<CZNGROUP *>(object);
        bool hit = false;
        for (DWORD i = 0; i < group->GetChildCount(); ++i)
            hit = PickObject(group->GetChild(i), origin, direction, pick, over) || hit;
        return hit;
    }
    case ZNOBJECT_ENTITY: {
        CZNEntity *entity = static_cast<CZNEntity *>(object);
        if (IsExcluded(entity))
            return false;
        // Unlike brushes and overlays, entities get 0 where the override would go.
        return entity->Pick3D(&origin, &direction, kNoHit, pick, 0, 0) != 0;
    }
    case ZNOBJECT_OVERLAY:
        return static_cast<CZNOverlay *>(object)->Pick3D(&origin, &direction, kNoHit, pick, over) != 0;
    default:
        return false;
    }
}

// Every group of the scene, each root group followed by its nested groups, depth first.
void CollectGroupTree(CZNGROUP *group, std::vector<CZNGROUP *> &out)
{
    // The group goes in before its children, so the order is preorder; TOVRA_GetGroupName indexes
    // into this order.
    out.push_back(group);
    for (DWORD i = 0; i < group->GetChildCount(); ++i) {
        void *child = group->GetChild(i);
        // Null children and children that are not groups are skipped; only groups nest further.
        if (child && GetObjectType(child) == ZNOBJECT_GROUP)
            CollectGroupTree(static_cast<CZNGROUP *>(child), out);
    }
}

std::vector<CZNGROUP *> AllGroups()
{
    std::vector<CZNGROUP *> groups;
    CZNEDITORDoc *document = GetEditorApp()->GetDocument();
    if (!document)
        return groups;
    CZNCONTAINER roots;
    // The document fills the container with the root groups, and CollectGroupTree appends each
    // root's nested groups after it.
    document->CollectGroups(&roots);
    for (DWORD i = 0; i < roots.GetElementCount(); ++i)
        CollectGroupTree(static_cast<CZNGROUP *>(roots.GetElement(i)), groups);
    return groups;
}

// Copies at most length bytes and then writes a terminator at buffer[copied], so the buffer must
// hold length + 1 bytes. For example, "abcdef" with length 4 writes "abcd" plus the terminator,
// five bytes in all. A null name or buffer returns false before anything is written.
bool CopyName(const char *name, char *buffer, uint32_t length)
{
    if (!name || !buffer)
        return false;
    buffer[0] = '\0';
    const size_t size = std::strlen(name);
    const size_t copied = size >= length ? length : size;
    std::memcpy(buffer, name, copied);
    buffer[copied] = '\0';
    return true;
}

} // namespace

ZNBRUSH *AllocNewBrush()
{
    CZNEDITORDoc *document = GetEditorApp()->GetDocument();
    // Returns null when no document is open.
    return document ? document->NewBrush() : nullptr;
}

int32_t IsRenderingLights2D()
{
    return GetEditorApp()->Options().m_DrawLights2D;
}
int32_t IsRenderingLights3D()
{
    return GetEditorApp()->Options().m_DrawLights3D;
}
int32_t IsRenderingLightInfluences()
{
    return GetEditorApp()->Options().m_DrawLightInfluences;
}
int32_t IsRenderingEntities2D()
{
    return GetEditorApp()->Options().m_DrawEntities2D;
}
int32_t IsRenderingEntities3D()
{
    return GetEditorApp()->Options().m_DrawEntities3D;
}

uint32_t TOVRA_GetVersion()
{
    return 0x01050000u;
}

void TOVRA_UpdateSelectionBand()
{
    // Does nothing when the app has no selection band.
    if (CZNSelectionBand *band = GetEditorApp()->GetSelectionBand())
        band->Update();
}

IDirect3DDevice9 *TOVRA_GetD3DDevice()
{
    return GetEditorApp()->Get3D()->GetDevice();
}

bool TOVRA_GetHardwareTnL()
{
    IDirect3DDevice9 *device = TOVRA_GetD3DDevice();
    D3DDEVICE_CREATION_PARAMETERS parameters{};
    // Reports false when there is no device or the creation parameters cannot be read.
    if (!device || device->GetCreationParameters(&parameters) != D3D_OK)
        return false;
    return (parameters.BehaviorFlags & D3DCREATE_HARDWARE_VERTEXPROCESSING) != 0;
}

D3DXVECTOR3 TOVRA_Get3DCameraPos()
{
    return GetEditorApp()->Get3D()->GetCamera()->GetPosition();
}

uint32_t TOVRA_GetRenderMode()
{
    return GetEditorApp()->Get3D()->GetRenderMode();
}

void TOVRA_DrawObject3D(const char *name, const D3DXMATRIX *matrix, OVERRIDEDATA *over)
{
    // The scope opens first, so the exclusion and depth hold for everything the draw calls,
    // including nested host calls.
    CallScope scope(over);
    CZN3D *d3d = GetEditorApp()->Get3D();
    if (!scope.Entered() || !d3d->GetDevice())
        return;
    Placement placement(name, matrix, over);
    if (!placement.Object())
        return;
    // The placed object's box is measured under the placement matrix, and nothing is drawn when
    // that box lies outside the camera frustum.
    ZNBBOX box = EmptyBox();
    GrowByObject(box, placement.Object(), &placement.Matrix());
    if (!d3d->GetCamera()->IsBoxInFrustum(&box.Min, &box.Max))
        return;
    Draw3DObject(d3d, placement.Object(), placement.Matrix(), over);
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    // The world transform is reset to identity so that later drawing does not inherit the last
    // transform a brush, entity or overlay set.
    d3d->GetDevice()->SetTransform(D3DTS_WORLD, &identity);
}

void TOVRA_DrawObject2D(const char *name, RENDERINFO2D *info, const D3DXMATRIX *matrix, OVERRIDEDATA *over)
{
    CallScope scope(over);
    // Only view types 0 to 2 and a non-null device context are accepted.
    if (!scope.Entered() || !info || !info->Dc || info->View < 0 || info->View > 2)
        return;
    Placement placement(name, matrix, over);
    if (!placement.Object())
        return;
    // A view with the record's projection, drawing into the record's context.
    CZN2DView view;
    view.SetViewType(static_cast<WORD>(info->View));
    view.SetClientSize(info->Width, info->Height);
    view.SetZoom(info->Zoom);
    // The V centre is negated before it is handed to the view.
    view.SetCentre(info->CentreU, -info->CentreV);
    Draw2DObject(&view, info->Dc, placement.Object(), placement.Matrix(), over);
}

bool TOVRA_GetObjectBounds(const char *name, ZNBBOX *box, const D3DXMATRIX *matrix, OVERRIDEDATA *over)
{
    CallScope scope(over);
    if (!scope.Entered() || !box)
        return false;
    Placement placement(name, matrix, over);
    if (!placement.Object())
        return false;
    *box = EmptyBox();
    GrowByObject(*box, placement.Object(), &placement.Matrix());
    return true;
}

bool TOVRA_IntersectObject(const char *name, const D3DXMATRIX *matrix, const D3DXVECTOR3 *origin,
                           const D3DXVECTOR3 *direction, float *distance, D3DXVECTOR3 *hitPoint, OVERRIDEDATA *over)
{
    CallScope scope(over);
    if (!scope.Entered() || !origin || !direction)
        return false;
    Placement placement(name, matrix, over);
    if (!placement.Object())
        return false;
    PICK3DINFO pick{};
    // The pick starts at the miss distance.
    pick.Distance = kNoHit;
    D3DXMATRIX inverse;
    bool hit = false;
    // The ray is moved into the object's local space: the origin as a point and the direction as a
    // normal, without translation. If the placement matrix cannot be inverted, for instance
    // because of a zero scale, nothing is tested and the call reports a miss.
    if (D3DXMatrixInverse(&inverse, nullptr, &placement.Matrix())) {
        D3DXVECTOR3 o, d;
        D3DXVec3TransformCoord(&o, origin, &inverse);
        D3DXVec3TransformNormal(&d, direction, &inverse);
        hit = PickObject(placement.Object(), o, d, &pick, over);
    }
    if (distance)
        *distance = hit ? pick.Distance : kNoHit;
    if (hitPoint && hit)
        D3DXVec3TransformCoord(hitPoint, &pick.Point, &placement.Matrix());
    return hit;
}

bool TOVRA_IsEntitySelected(void *data)
{
    CZNEDITORDoc *document = GetEditorApp()->GetDocument();
    // Walks the entity list in order and lets the first entity whose data block matches decide; a
    // null data pointer matches nothing and gives false.
    for (CZNEntity *entity = document ? document->GetEntityList() : nullptr; entity; entity = entity->m_Next)
        if (data && entity->GetData() == data)
            return entity->IsSelected();
    return false;
}

uint32_t TOVRA_GetBrushCount()
{
    CZNEDITORDoc *document = GetEditorApp()->GetDocument();
    uint32_t count = 0;
    // Counts by walking the whole list on each call.
    for (ZNBRUSH *brush = document ? document->GetBrushList() : nullptr; brush; brush = brush->m_Next)
        ++count;
    return count;
}

uint32_t TOVRA_GetEntityCount()
{
    CZNEDITORDoc *document = GetEditorApp()->GetDocument();
    uint32_t count = 0;
    for (CZNEntity *entity = document ? document->GetEntityList() : nullptr; entity; entity = entity->m_Next)
        ++count;
    return count;
}
uint32_t TOVRA_GetOverlayCount()
{
    CZNEDITORDoc *document = GetEditorApp()->GetDocument();
    uint32_t count = 0;
    for (CZNOverlay *overlay = document ? document->GetOverlayList() : nullptr; overlay; overlay = overlay->m_Next)
        ++count;
    return count;
}

uint32_t TOVRA_GetGroupCount()
{
    // Builds the full group list on each call, in the same order TOVRA_GetGroupName uses.
    return static_cast<uint32_t>(AllGroups().size());
}

bool TOVRA_GetBrushName(uint32_t index, char *buffer, uint32_t length)
{
    CZNEDITORDoc *document = GetEditorApp()->GetDocument();
    ZNBRUSH *brush = document ? document->GetBrushList() : nullptr;
    // An index past the end leaves brush null, so the call returns false and the buffer is
    // untouched.
    for (; brush && index > 0; --index)
        brush = brush->m_Next;
    return brush && CopyName(brush->m_Name, buffer, length);
}

bool TOVRA_GetEntityName(uint32_t index, char *buffer, uint32_t length)
{
    CZNEDITORDoc *document = GetEditorApp()->GetDocument();
    CZNEntity *entity = document ? document->GetEntityList() : nullptr;
    for (; entity && index > 0; --index)
        entity = entity->m_Next;
    return entity && CopyName(entity->GetName(), buffer, length);
}

bool TOVRA_GetOverlayName(uint32_t index, char *buffer, uint32_t length)
{
    CZNEDITORDoc *document = GetEditorApp()->GetDocument();
    CZNOverlay *overlay = document ? document->GetOverlayList() : nullptr;
    for (; overlay && index > 0; --index)
        overlay = overlay->m_Next;
    return overlay && CopyName(overlay->m_Name, buffer, length);
}

bool TOVRA_GetGroupName(uint32_t index, char *buffer, uint32_t length)
{
    const std::vector<CZNGROUP *> groups = AllGroups();
    // The list is rebuilt here, so indexes match TOVRA_GetGroupCount only while the scene's groups
    // stay unchanged between the two calls.
    return index < groups.size() && CopyName(groups[index]->GetName(), buffer, length);
}

bool TOVRA_ImportFile(char *, bool, D3DXVECTOR3 *)
{
    // Ignores its arguments and always reports failure.
    return false;
}

LRESULT TOVRA_HostCommand(QWidget *control, WPARAM wParam, LPARAM lParam)
{
    // The hosts are widgets of the shell; the core only hands the command over.
    IZNAppShell *shell = GetEditorApp()->GetShell();
    // Returns 0 when there is no shell or no control.
    return shell && control ? shell->HostCommand(control, wParam, lParam) : 0;
}

// CDemoApp's frame: the keys turn the scene and move the eye; the frame draws the
// background into the composite target, copies it onto the back buffer, draws the model
// through the effect's two passes, blends the composite onto the back buffer, puts the
// text and the two previews on top and waits for the vertical blank.
#include "demo/demo_app.h"

#include <cstdio>

#include "windows.h"

namespace {

constexpr D3DCOLOR kOverlayColour = 0xFFFFFF00;  // opaque yellow
constexpr float kOverlayX = 2.0f;
constexpr float kOverlayLineStep = 20.0f;

// Corners top-left, top-right, bottom-right, bottom-left, drawn as a fan of two triangles.
void MakeScreenQuad(ScreenQuadVertex quad[4], float left, float top, float right, float bottom)
{
    quad[0] = {left, top, 0.0f, 1.0f, 0.0f, 0.0f};
    quad[1] = {right, top, 0.0f, 1.0f, 1.0f, 0.0f};
    quad[2] = {right, bottom, 0.0f, 1.0f, 1.0f, 1.0f};
    quad[3] = {left, bottom, 0.0f, 1.0f, 0.0f, 1.0f};
}

}  // namespace

void CDemoApp::ReadKeys()
{
    auto down = [this](int key) -> std::uint32_t {
        return active && (static_cast<unsigned short>(GetAsyncKeyState(key)) & 0x8000u) ? 1u : 0u;
    };
    keys.up = down(VK_UP);
    keys.down = down(VK_DOWN);
    keys.left = down(VK_LEFT);
    keys.right = down(VK_RIGHT);
    keys.zoomOut = down('Z');
    keys.zoomIn = down('X');
}

HRESULT CDemoApp::OnUpdateFrame()
{
    ReadKeys();

    if (keys.left && !keys.right)
        angleY += elapsedTime;
    else if (keys.right && !keys.left)
        angleY -= elapsedTime;
    if (keys.up && !keys.down)
        angleX += elapsedTime;
    else if (keys.down && !keys.up)
        angleX -= elapsedTime;

    D3DXMATRIX matRotX, matRotY;
    D3DXMatrixRotationX(&matRotX, angleX);
    D3DXMatrixRotationY(&matRotY, angleY);
    D3DXMatrixMultiply(&world, &matRotY, &matRotX);

    if (keys.zoomOut && !keys.zoomIn)
        distance += elapsedTime;
    else if (keys.zoomIn && !keys.zoomOut)
        distance -= elapsedTime;

    const D3DXVECTOR3 vFromPt(0.0f, 0.0f, -distance), vLookatPt(0.0f, 0.0f, 0.0f), vUpVec(0.0f, 1.0f, 0.0f);
    D3DXMatrixLookAtLH(&view, &vFromPt, &vLookatPt, &vUpVec);
    return S_OK;
}

HRESULT CDemoApp::OnRender()
{
    const D3DVIEWPORT9 viewport = {0, 0, kTargetSize, kTargetSize, 0.0f, 1.0f};
    IDirect3DSurface9* pOldBackBuffer = nullptr;
    IDirect3DSurface9* pOldZBuffer = nullptr;
    D3DVIEWPORT9 oldViewport{};
    device->GetRenderTarget(0, &pOldBackBuffer);
    device->GetDepthStencilSurface(&pOldZBuffer);
    device->GetViewport(&oldViewport);

    ScreenQuadVertex Vertex[4];
    MakeScreenQuad(Vertex, 0.0f, 0.0f, static_cast<float>(oldViewport.Width), static_cast<float>(oldViewport.Height));

    if (SUCCEEDED(device->BeginScene())) {
        // The background into the composite target.
        device->SetRenderTarget(0, compositeSurface);
        device->SetDepthStencilSurface(compositeDepth);
        device->SetViewport(&viewport);
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x00000000, 1.0f, 0);
        device->SetTransform(D3DTS_WORLD, &world);
        device->SetTransform(D3DTS_VIEW, &view);
        device->SetTransform(D3DTS_PROJECTION, &projection);
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        if (backgroundMesh)
            backgroundMesh->Render(device, true, true);

        // A copy onto the back buffer, which is never cleared: the quad covers it.
        device->SetRenderTarget(0, pOldBackBuffer);
        device->SetDepthStencilSurface(pOldZBuffer);
        device->SetViewport(&oldViewport);
        device->SetRenderState(D3DRS_ZENABLE, FALSE);
        device->SetFVF(kScreenQuadFvf);
        device->SetTexture(0, compositeTexture);
        device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, Vertex, sizeof(ScreenQuadVertex));
        device->SetRenderState(D3DRS_ZENABLE, TRUE);
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
        device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);

        // The model through the effect: pass 0 into the intermediate target, pass 1 over
        // the background's depth in the composite target.
        if (effect) {
            effect->SetTechnique(techniqueHandle);
            effect->Begin(nullptr, 0);

            // Circles the vertical axis through (1, 1, 0) at radius 1, facing its way of
            // travel, inside the scene rotation.
            D3DXMATRIX offset, mR, mT, mL, Inv;
            D3DXMatrixTranslation(&offset, 1.0f, 0.0f, 0.0f);
            D3DXMatrixRotationY(&mR, 10.0f * appTime);
            D3DXMatrixTranslation(&mT, 1.0f, 1.0f, 0.0f);
            mL = offset * mR * mT * world;
            D3DXMatrixInverse(&Inv, nullptr, &mL);

            const D3DXVECTOR4 light_pos(1.0f, 1.0f, -1.0f, 0.0f);
            D3DXVECTOR4 v;
            D3DXVec4Transform(&v, &light_pos, &Inv);
            v.w = 0.0f;
            D3DXVec4Normalize(&v, &v);
            effect->SetVector(lightDirHandle, &v);

            const D3DXVECTOR3 vFromPt(0.0f, 0.0f, -distance);
            D3DXVec3Transform(&v, &vFromPt, &Inv);
            effect->SetVector(eyePosHandle, &v);

            const D3DXMATRIX WV = mL * view;
            if (!lastWorldViewSet) {
                lastWorldView = WV;
                lastWorldViewSet = true;
            }
            effect->SetMatrix(wvHandle, &WV);
            effect->SetMatrix(vpHandle, &projection);
            effect->SetMatrix(lastWvHandle, &lastWorldView);
            lastWorldView = WV;

            for (UINT pass = 0; pass < 2; ++pass) {
                effect->Pass(pass);
                if (pass == 0) {
                    device->SetRenderTarget(0, intermediateSurface);
                    device->SetDepthStencilSurface(intermediateDepth);
                    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x00000000, 1.0f, 0);
                } else {
                    device->SetRenderTarget(0, compositeSurface);
                    device->SetDepthStencilSurface(compositeDepth);
                    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00000000, 1.0f, 0);
                    effect->SetTexture(srcMapHandle, intermediateTexture);
                }
                // A mesh whose clone failed at reset has nothing to draw.
                if (modelMesh && modelMesh->deviceMesh && modelMesh->materials)
                    for (DWORD j = 0; j < modelMesh->materialCount; ++j) {
                        const D3DCOLORVALUE& c = modelMesh->materials[j].Diffuse;
                        const D3DXVECTOR4 colour(c.r, c.g, c.b, c.a);
                        effect->SetVector(colHandle, &colour);
                        modelMesh->deviceMesh->DrawSubset(j);
                    }
            }
            effect->End();
        }

        // The composite onto the back buffer: what pass 1 left untouched changes nothing.
        device->SetRenderTarget(0, pOldBackBuffer);
        device->SetDepthStencilSurface(pOldZBuffer);
        device->SetViewport(&oldViewport);
        device->SetRenderState(D3DRS_ZENABLE, FALSE);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
        device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        device->SetFVF(kScreenQuadFvf);
        device->SetTexture(0, compositeTexture);
        device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, Vertex, sizeof(ScreenQuadVertex));
        device->SetRenderState(D3DRS_ZENABLE, TRUE);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);

        // The text, and the two targets as previews at the left edge.
        DrawOverlay();
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
        device->SetVertexShader(nullptr);
        device->SetFVF(kScreenQuadFvf);
        device->SetPixelShader(nullptr);
        IDirect3DTexture9* const previews[2] = {intermediateTexture, compositeTexture};
        for (int k = 0; k < 2; ++k) {
            ScreenQuadVertex quad[4];
            MakeScreenQuad(quad, 0.0f, kPreviewSize * k, kPreviewSize, kPreviewSize * (k + 1));
            device->SetTexture(0, previews[k]);
            device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(ScreenQuadVertex));
        }
        device->EndScene();
    }

    if (pOldBackBuffer)
        pOldBackBuffer->Release();
    if (pOldZBuffer)
        pOldZBuffer->Release();

    // Present follows in a vertical blank. A device that cannot report its raster state
    // counts as in the blank, so it never holds the loop.
    for (;;) {
        D3DRASTER_STATUS rs{};
        if (device->GetRasterStatus(0, &rs) != S_OK || rs.InVBlank)
            break;
    }
    return S_OK;
}

void CDemoApp::DrawOverlay()
{
    if (!font)
        return;
    const char* const lines[3] = {kOverlayHintLine, deviceLine, frameRateLine};  // bottom to top
    float y = static_cast<float>(backBufferDesc.Height);
    for (const char* line : lines) {
        y -= kOverlayLineStep;
        char szMsg[MAX_PATH];
        std::snprintf(szMsg, sizeof szMsg, "%s", line);
        font->DrawString(kOverlayX, y, kOverlayColour, szMsg, 0);
    }
}

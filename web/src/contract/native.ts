// Shapes of what the native commands take and answer, as the page reads them.

export interface SpeechStatus {
  available: boolean;
  mode: string;
  message: string;
}

export interface DesktopStatus {
  ok: boolean;
  platform: string;
  speech?: SpeechStatus;
}

// A capture rectangle in monitor pixels.
export interface MinimapRegion {
  x: number;
  y: number;
  width: number;
  height: number;
  monitorIndex?: number;
  scaleFactor?: number;
}

// The region setting as the page holds it: never checked, so it may lack members or carry its own.
export type MinimapRegionSetting = Partial<MinimapRegion> & Record<string, unknown>;

export interface MinimapVision {
  kind: "minimap";
  mimeType: string;
  imageBase64: string;
  capturedAt: string;
  crop: MinimapRegion;
}

export interface MonitorPreview {
  kind: "monitor-preview";
  mimeType: string;
  imageBase64: string;
  monitorIndex: number;
  width: number;
  height: number;
  scaleFactor: number;
}

export interface CoachRequest {
  engineUrl: string;
  demoToken?: string;
  payload: unknown;
}

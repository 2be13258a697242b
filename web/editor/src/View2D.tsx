// The 2D view of the focused node's output: its values at any zoom (pixels shown as squares past
// 1:1), tiled to check the seams, one channel at a time, the value under the pointer and a
// histogram.
import { useEffect, useMemo, useRef, useState, type PointerEvent, type WheelEvent } from "react";
import { fetchValues, type Values } from "./api";

const kViewSize = 320;
const kHistogramHeight = 48;
const kBins = 128;

export type Channel = "rgba" | "r" | "g" | "b" | "a" | "luminance";
const kChannels: { value: Channel; label: string }[] = [
  { value: "rgba", label: "RGBA" },
  { value: "r", label: "R" },
  { value: "g", label: "G" },
  { value: "b", label: "B" },
  { value: "a", label: "A" },
  { value: "luminance", label: "Luminance" },
];

const luminance = (r: number, g: number, b: number) => 0.2126 * r + 0.7152 * g + 0.0722 * b;
const byte = (v: number) => Math.round(Math.min(1, Math.max(0, v)) * 255);

/// The value a channel view shows of one pixel, as gray, or null for the colour view.
function channelValue(channel: Channel, rgba: Float32Array, i: number): number {
  switch (channel) {
    case "r":
      return rgba[i];
    case "g":
      return rgba[i + 1];
    case "b":
      return rgba[i + 2];
    case "a":
      return rgba[i + 3];
    default:
      return luminance(rgba[i], rgba[i + 1], rgba[i + 2]);
  }
}

/// The values as a picture in the chosen channel, one tile.
function pictureOf(values: Values, channel: Channel): HTMLCanvasElement {
  const canvas = document.createElement("canvas");
  canvas.width = values.width;
  canvas.height = values.height;
  const g = canvas.getContext("2d")!;
  const image = g.createImageData(values.width, values.height);
  const { rgba } = values;
  for (let i = 0; i < rgba.length; i += 4) {
    if (channel === "rgba") {
      image.data[i] = byte(rgba[i]);
      image.data[i + 1] = byte(rgba[i + 1]);
      image.data[i + 2] = byte(rgba[i + 2]);
      image.data[i + 3] = byte(rgba[i + 3]);
    } else {
      const v = byte(channelValue(channel, rgba, i));
      image.data[i] = image.data[i + 1] = image.data[i + 2] = v;
      image.data[i + 3] = 255;
    }
  }
  g.putImageData(image, 0, 0);
  return canvas;
}

interface Props {
  graph: string;
  node: string;
  picture: number;
  highPrecision: boolean;
}

export function View2D({ graph, node, picture, highPrecision }: Props) {
  const [values, setValues] = useState<Values | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [channel, setChannel] = useState<Channel>("rgba");
  const [tiles, setTiles] = useState(1);
  const [zoom, setZoom] = useState(1);
  const [pan, setPan] = useState({ x: 0, y: 0 });
  const [under, setUnder] = useState<{ x: number; y: number } | null>(null);
  const view = useRef<HTMLCanvasElement>(null);
  const histogram = useRef<HTMLCanvasElement>(null);
  const dragging = useRef<{ x: number; y: number } | null>(null);

  useEffect(() => {
    let live = true;
    fetchValues(graph, node, picture).then(
      (v) => live && (setValues(v), setError(null)),
      (e) => live && setError(e.message),
    );
    return () => {
      live = false;
    };
  }, [graph, node, picture]);

  const tile = useMemo(() => (values ? pictureOf(values, channel) : null), [values, channel]);
  // Canvas pixels per picture pixel.
  const scale = values ? (kViewSize / (Math.max(values.width, values.height) * tiles)) * zoom : 1;

  useEffect(() => {
    const g = view.current?.getContext("2d");
    if (!g || !values || !tile) return;
    g.resetTransform();
    g.fillStyle = "#000";
    g.fillRect(0, 0, kViewSize, kViewSize);
    // Past 1:1 a pixel is a square of its own value, not a blend of its neighbours.
    g.imageSmoothingEnabled = scale < 1;
    g.translate(kViewSize / 2 + pan.x, kViewSize / 2 + pan.y);
    g.scale(scale, scale);
    g.translate((-values.width * tiles) / 2, (-values.height * tiles) / 2);
    for (let ty = 0; ty < tiles; ty++) for (let tx = 0; tx < tiles; tx++) g.drawImage(tile, tx * values.width, ty * values.height);
  }, [values, tile, tiles, scale, pan]);

  useEffect(() => {
    const g = histogram.current?.getContext("2d");
    if (!g || !values) return;
    const counts = new Array<number>(kBins).fill(0);
    const { rgba } = values;
    const shown: Channel = channel === "rgba" ? "luminance" : channel;
    for (let i = 0; i < rgba.length; i += 4)
      counts[Math.min(kBins - 1, Math.max(0, Math.floor(channelValue(shown, rgba, i) * kBins)))]++;
    const most = Math.max(...counts, 1);
    g.clearRect(0, 0, kViewSize, kHistogramHeight);
    g.fillStyle = "#a8adb5";
    const w = kViewSize / kBins;
    counts.forEach((c, bin) => {
      const h = (Math.log1p(c) / Math.log1p(most)) * kHistogramHeight;
      g.fillRect(bin * w, kHistogramHeight - h, Math.max(1, w - 0.5), h);
    });
  }, [values, channel]);

  const pixelAt = (e: PointerEvent) => {
    if (!values) return null;
    const box = view.current!.getBoundingClientRect();
    const cx = e.clientX - box.left - kViewSize / 2 - pan.x;
    const cy = e.clientY - box.top - kViewSize / 2 - pan.y;
    const x = Math.floor(cx / scale + (values.width * tiles) / 2);
    const y = Math.floor(cy / scale + (values.height * tiles) / 2);
    if (x < 0 || y < 0 || x >= values.width * tiles || y >= values.height * tiles) return null;
    return { x: x % values.width, y: y % values.height };
  };

  const readout = () => {
    if (!values || !under) return "";
    const i = (under.y * values.width + under.x) * 4;
    const v = Array.from(values.rgba.slice(i, i + 4));
    const shown = highPrecision ? v.map((c) => c.toFixed(4)) : v.map((c) => String(byte(c)));
    // Rows count up from the bottom, as texture coordinates do.
    return `x ${under.x} y ${values.height - 1 - under.y}  R ${shown[0]} G ${shown[1]} B ${shown[2]} A ${shown[3]}`;
  };

  return (
    <div className="view-2d">
      <div className="view-2d-controls">
        <select aria-label="Channel" value={channel} onChange={(e) => setChannel(e.target.value as Channel)}>
          {kChannels.map((c) => (
            <option key={c.value} value={c.value}>
              {c.label}
            </option>
          ))}
        </select>
        <select aria-label="Tiling" value={tiles} onChange={(e) => setTiles(Number(e.target.value))}>
          <option value={1}>1 × 1</option>
          <option value={2}>2 × 2</option>
          <option value={3}>3 × 3</option>
        </select>
        <button
          title="Fit the picture to the view"
          onClick={() => {
            setZoom(1);
            setPan({ x: 0, y: 0 });
          }}
        >
          Fit
        </button>
        <span className="muted">{values && `${values.width} × ${values.height}`}</span>
      </div>
      <canvas
        ref={view}
        className="view-2d-canvas"
        aria-label="2D view"
        width={kViewSize}
        height={kViewSize}
        onWheel={(e: WheelEvent) => setZoom((z) => Math.min(256, Math.max(0.25, z * (e.deltaY < 0 ? 1.25 : 0.8))))}
        onPointerDown={(e) => {
          dragging.current = { x: e.clientX - pan.x, y: e.clientY - pan.y };
          e.currentTarget.setPointerCapture(e.pointerId);
        }}
        onPointerMove={(e) => {
          if (dragging.current) setPan({ x: e.clientX - dragging.current.x, y: e.clientY - dragging.current.y });
          setUnder(pixelAt(e));
        }}
        onPointerUp={() => (dragging.current = null)}
        onPointerLeave={() => setUnder(null)}
      />
      <div className="view-2d-readout" aria-label="Pixel value">
        {error ?? readout()}
      </div>
      <canvas ref={histogram} className="view-2d-histogram" aria-label="Histogram" width={kViewSize} height={kHistogramHeight} />
    </div>
  );
}

// A picture the editor's API draws (a thumbnail, the 3D preview). From kiln serve the browser
// fetches and caches it by address; from the engine in the tab it is drawn there and shown from a
// blob, the last one staying up until the next is ready so that a slider's pictures do not flicker.
import { useEffect, useState, type ImgHTMLAttributes } from "react";
import { send, transport } from "./api";
import type { Call } from "./transport/transport";

type Props = Omit<ImgHTMLAttributes<HTMLImageElement>, "src"> & { call: Call };

export function Picture({ call, ...attributes }: Props) {
  const direct = transport().directUrl(call);
  const key = JSON.stringify(call);
  const [drawn, setDrawn] = useState<string | undefined>(undefined);
  useEffect(() => {
    if (direct !== null) return;
    let live = true;
    let url: string | undefined;
    send(call).then(
      (answer) => {
        if (!live) return;
        url = URL.createObjectURL(new Blob([answer.body], { type: answer.contentType }));
        setDrawn(url);
      },
      () => live && setDrawn(undefined),
    );
    return () => {
      live = false;
      // The next picture replaces this one's address once drawn; revoke it only after that.
      if (url) setTimeout(() => URL.revokeObjectURL(url!), 1000);
    };
  }, [key]); // eslint-disable-line react-hooks/exhaustive-deps
  return <img {...attributes} src={direct ?? drawn} />;
}
